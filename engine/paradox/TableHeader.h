// The facts of a .DB header that reading needs, parsed and checked against the file's size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/paradox/ParadoxTable.h"

namespace classement::paradox {

struct TableHeader {
  TableInfo info;
  std::vector<FieldInfo> fields;
  std::vector<int> offsets;  // where each field starts in a record
  int record_size = 0;
  std::uint16_t first_block = 0;
  std::uint64_t blocks_in_file = 0;  // block slots that start inside the file
};

// Where a header's layout puts things; shared with the test writer so both agree.
namespace header_layout {
constexpr int kMinimumSize = 0x58;  // the fixed part common to every version
constexpr int kRecordSize = 0x00;
constexpr int kHeaderSize = 0x02;
constexpr int kFileType = 0x04;
constexpr int kBlockSizeKib = 0x05;
constexpr int kRecordCount = 0x06;
constexpr int kBlocksInUse = 0x0A;
constexpr int kBlockCount = 0x0C;
constexpr int kFirstBlock = 0x0E;
constexpr int kLastBlock = 0x10;
constexpr int kFieldCount = 0x21;
constexpr int kOldEncryption = 0x25;  // encryption word of 3.x tables
constexpr int kVersion = 0x39;
constexpr int kNextAutoInc = 0x49;
constexpr int kEncryption = 0x5C;  // from 4.x on
constexpr int kCodePage = 0x6A;    // from 4.x on
constexpr int kFieldsOld = 0x58;   // field (type, size) pairs before 4.x
constexpr int kFieldsNew = 0x78;   // from 4.x on
constexpr int kFirstDataVersion = 5;  // version byte from which the extra block exists
constexpr int kBlockHeaderSize = 6;
}  // namespace header_layout

// The type letter of a field type byte; false when the byte names no type.
bool FieldTypeOfByte(std::uint8_t byte, FieldType& type);
// The byte that stores a field type.
std::uint8_t ByteOfFieldType(FieldType type);

// Parses the header in `bytes` (the first min(file size, 64 KiB) bytes of the file). `file_size` is
// the whole file's size; `path` only names the file in messages. Throws ParadoxError.
TableHeader ParseTableHeader(const std::vector<std::uint8_t>& bytes, std::uint64_t file_size,
                             int default_code_page, const std::string& path);

}  // namespace classement::paradox
