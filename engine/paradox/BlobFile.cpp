/*
 * Finds the .MB file beside a table and copies single values out of it. OpenBeside hands back an
 * object that keeps the file open, and Read then resolves one reference at a time. A reference
 * leads either to a blob with blocks of its own or to a slot in a block shared by small blobs;
 * both paths end in one position, which is checked against the file's size before the bytes are
 * copied.
 */
#include "engine/paradox/BlobFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/paradox/Bytes.h"
#include "engine/paradox/Failure.h"
#include "engine/paradox/NativePath.h"

namespace classement::paradox {
namespace {

constexpr std::uint32_t kMbBlock = 4096;
constexpr std::uint8_t kSingleBlobType = 2;
constexpr std::uint8_t kPackedBlobsType = 3;
constexpr int kSingleHeader = 9;     // type, block count, length, modification number
constexpr int kPackedHeader = 12;    // then the slot table
constexpr int kPackedSlots = 64;
constexpr int kSlotSize = 5;         // offset / 16, length / 16 rounded up, mod number, remainder
constexpr std::uint32_t kOwnBlock = 0xFF;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  });
  return text;
}

}  // namespace

std::unique_ptr<BlobFile> BlobFile::OpenBeside(const std::string& table_path) {
  const std::filesystem::path table = PathFromUtf8(table_path);
  const std::string wanted = Lower(Utf8FromPath(table.stem()) + ".mb");
  std::filesystem::path folder = table.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  // The folder is scanned because a case-sensitive file system would not find CLIENTS.MB under the
  // name clients.mb. Only A to Z are folded, and a match that cannot be opened is passed over.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (Lower(Utf8FromPath(it->path().filename())) != wanted) continue;
    auto file = WindowedFile::Open(Utf8FromPath(it->path()));
    if (file) return std::unique_ptr<BlobFile>(new BlobFile(Utf8FromPath(it->path()), std::move(file)));
  }
  return nullptr;
}

BlobFile::BlobFile(std::string path, std::unique_ptr<WindowedFile> file)
    : path_(std::move(path)), file_(std::move(file)) {}

std::string BlobFile::Read(std::uint32_t reference, std::uint32_t length) {
  // The low byte is the slot, the rest the block's position: 0x00001003 means slot 3 of the block
  // at 4096.
  const std::uint64_t block = reference & ~kOwnBlock;
  const std::uint32_t slot = reference & kOwnBlock;
  // Block 0 is the .MB's own header; blobs start at a block boundary after it.
  if (block == 0 || block % kMbBlock != 0 || block >= file_->Size()) {
    Fail(path_, "référence de blob hors du fichier (position " + std::to_string(block) + ")");
  }
  std::uint64_t data_at = 0;
  if (slot == kOwnBlock) {
    std::uint8_t head[kSingleHeader];
    if (!file_->ReadAt(block, sizeof head, head)) Fail(path_, "fichier tronqué (en-tête de blob)");
    if (head[0] != kSingleBlobType) Fail(path_, "bloc de blob d'un type inattendu");
    const std::uint64_t span = static_cast<std::uint64_t>(U16Le(head + 1)) * kMbBlock;
    // The blob's own length must equal the record's, and the blocks it claims must hold header and
    // data together.
    if (U32Le(head + 3) != length || length + static_cast<std::uint64_t>(kSingleHeader) > span) {
      Fail(path_, "longueur de blob incohérente");
    }
    data_at = block + kSingleHeader;
  } else {
    if (slot >= static_cast<std::uint32_t>(kPackedSlots)) Fail(path_, "référence de blob incohérente");
    std::uint8_t type = 0;
    std::uint8_t entry[kSlotSize];
    if (!file_->ReadAt(block, 1, &type) ||
        !file_->ReadAt(block + kPackedHeader + static_cast<std::uint64_t>(slot) * kSlotSize,
                       kSlotSize, entry)) {
      Fail(path_, "fichier tronqué (table des blobs)");
    }
    if (type != kPackedBlobsType) Fail(path_, "bloc de blob d'un type inattendu");
    if (entry[1] == 0) Fail(path_, "référence vers un blob supprimé");
    // The count of 16-byte units is rounded up, so the remainder stands for the last one: 3 units
    // and remainder 5 give 2 * 16 + 5 = 37 bytes.
    const std::uint32_t stored = (entry[1] - 1u) * 16u + entry[4];
    const std::uint32_t start = entry[0] * 16u;
    // The data may not start inside the header and slot table, which end at 12 + 64 * 5 = 332, nor
    // run past this one block.
    if (stored != length || start < kPackedHeader + kPackedSlots * kSlotSize ||
        start + static_cast<std::uint64_t>(length) > kMbBlock) {
      Fail(path_, "longueur de blob incohérente");
    }
    data_at = block + start;
  }
  // Tested before the string is allocated, since a blob header may claim up to 65535 blocks,
  // nearly 256 MiB.
  if (data_at > file_->Size() || length > file_->Size() - data_at) {
    Fail(path_, "fichier tronqué (blob incomplet)");
  }
  std::string data(length, '\0');
  if (!file_->ReadAt(data_at, length, reinterpret_cast<std::uint8_t*>(data.data()))) {
    Fail(path_, "lecture impossible");
  }
  return data;
}

}  // namespace classement::paradox
