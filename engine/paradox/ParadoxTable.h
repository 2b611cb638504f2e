// Reads a Paradox table (.DB, with its .MB for memos and other blobs) row by row, without any
// database engine. The engine's Paradox storage sits on this class; pxdump and the tests use it
// too. It trusts nothing in the file: every offset and length is checked, the block chain is
// walked with a step bound, and a malformed table gives a ParadoxError naming the file, never a
// crash, a hang or invented values. Memory stays the same whatever the number of rows: blocks are
// read through a fixed window and only the current record is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace classement::paradox {

// A table that cannot be read as asked. The message is French, names the file and says what is
// wrong with it, so that callers can show it as it is.
class ParadoxError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

// The field types, named by the letters that Paradox uses for them in its own listings.
enum class FieldType : char {
  kAlpha = 'A',
  kDate = 'D',
  kShort = 'S',
  kLong = 'I',
  kCurrency = '$',
  kNumber = 'N',
  kLogical = 'L',
  kMemo = 'M',
  kBinary = 'B',
  kFormattedMemo = 'F',
  kOle = 'O',
  kGraphic = 'G',
  kTime = 'T',
  kTimestamp = '@',
  kAutoInc = '+',
  kBcd = '#',
  kBytes = 'Y'
};

// One column. `size` is the size that the header declares: bytes for alpha, bytes and blob
// fields (a blob's size includes its 10-byte reference), the value's width for numbers, dates and
// logicals, and the number of decimals for BCD (which always takes 17 bytes in the record; see
// StorageSize).
struct FieldInfo {
  std::string name;  // UTF-8
  FieldType type;
  int size;
};

// The bytes that a field takes in a record.
int StorageSize(const FieldInfo& field);

struct TableInfo {
  int version_byte;          // header byte 0x39: 3, 4, 5..9, 10..11 or 12
  std::string version_text;  // "3.0", "3.5", "4.x", "5.x" or "7.x"
  int code_page;             // named by the header; 0 when it names none
  int effective_code_page;   // the one used for text: the header's when known here, else the default
  int block_size;            // bytes
  int header_size;           // bytes
  std::uint32_t header_record_count;  // as the header says; CountRecords gives the blocks' count
  bool keyed;                // the table has a primary key
};

class ParadoxTable {
 public:
  // Opens the .DB at `native_path` and checks its header. The .MB beside it is looked for, without
  // regard to letter case, only when a blob value has to be read from it. Text is read in the code
  // page that the header names when this reader knows it; otherwise (no code page before 4.x, 0,
  // or one not known here such as 936) in `default_code_page`. A header that names a wrong but
  // known page is believed: the file gives no means to tell.
  // Throws ParadoxError when the file is missing or unreadable, truncated, inconsistent, of an
  // unsupported version, protected by a password ("table protégée par mot de passe"), or when
  // the text's code page is unknown and so is the default one.
  static std::unique_ptr<ParadoxTable> Open(const std::string& native_path, int default_code_page);

  ~ParadoxTable();
  ParadoxTable(const ParadoxTable&) = delete;
  ParadoxTable& operator=(const ParadoxTable&) = delete;

  const TableInfo& Info() const;
  const std::vector<FieldInfo>& Fields() const;

  // The exact number of records in the block chain; it reads only the block headers and leaves the
  // current row alone. Throws ParadoxError on a malformed block or chain.
  std::uint64_t CountRecords();

  // Moves to the next record (the first one on the first call). Returns false at the end, and
  // again on every later call. Throws ParadoxError on a malformed block or a cycle in the chain;
  // there is no current record then, and every later call throws the same error.
  bool Next();

  // Whether the current record's field is empty (NULL). Throws std::out_of_range for a field number
  // past the last field, and ParadoxError when there is no current record.
  bool IsNull(std::size_t field) const;

  // The current record's value as UTF-8 text, "" for NULL:
  //  alpha, memo, formatted memo: the text converted from the table's code page;
  //  short, long, autoincrement: decimal; number, currency, BCD: decimal with '.' and without
  //  grouping, whole values without fraction, at most 15 significant digits (shortest that reads
  //  back the same for number and currency);
  //  date "YYYY-MM-DD"; time "HH:MM:SS", with ".mmm" when the milliseconds are not zero;
  //  timestamp "YYYY-MM-DD HH:MM:SS"; logical "True" or "False";
  //  binary, OLE, graphic (without its 8-byte prefix) and bytes: lowercase hexadecimal.
  // Throws ParadoxError when the value is malformed (a date out of range, a blob whose .MB is
  // missing, truncated or inconsistent), std::out_of_range for a bad field number.
  std::string Text(std::size_t field) const;

 private:
  class Impl;
  explicit ParadoxTable(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace classement::paradox
