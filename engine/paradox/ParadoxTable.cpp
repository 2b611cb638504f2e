/*
 * Walks a table's records and gives each field as UTF-8 text. Open parses the header and builds an
 * Impl, where the work is done; Next then follows the chain of data blocks, checks each block
 * header and copies one record into a buffer that IsNull and Text read until the next call. Text
 * picks the decoding by field type: code page text, a fixed-size value, or a blob taken from the
 * record or from the .MB file. CountRecords follows the chain by itself and does not move the
 * current record.
 */
#include "engine/paradox/ParadoxTable.h"

#include <algorithm>

#include "engine/paradox/BlobFile.h"
#include "engine/paradox/Bytes.h"
#include "engine/paradox/CodePages.h"
#include "engine/paradox/Failure.h"
#include "engine/paradox/FieldCodec.h"
#include "engine/paradox/TableHeader.h"
#include "engine/paradox/WindowedFile.h"

namespace classement::paradox {
namespace {

// A blob field ends with these ten bytes; the code uses the first eight, a reference and a length.
// The bytes before them are the leader.
constexpr int kBlobReference = 10;
constexpr int kGraphicPrefix = 8;
constexpr std::size_t kLargestHeader = 0x10000;

bool IsBlob(FieldType type) {
  return type == FieldType::kMemo || type == FieldType::kBinary ||
         type == FieldType::kFormattedMemo || type == FieldType::kOle ||
         type == FieldType::kGraphic;
}

bool IsText(FieldType type) {
  return type == FieldType::kAlpha || type == FieldType::kMemo ||
         type == FieldType::kFormattedMemo;
}

struct BlockHeader {
  std::uint16_t next = 0;
  int records = 0;
};

}  // namespace

class ParadoxTable::Impl {
 public:
  Impl(std::string path, std::unique_ptr<WindowedFile> file, TableHeader header)
      : path_(std::move(path)), file_(std::move(file)), header_(std::move(header)),
        record_(static_cast<std::size_t>(header_.record_size)) {}

  const TableHeader& Header() const { return header_; }

  // Keeps its own visited list and leaves the walk's fields alone, so it may be called between two
  // calls of Next. It reads block headers only and sums their record counts.
  std::uint64_t CountRecords() {
    std::uint64_t count = 0;
    std::vector<bool> visited;
    for (std::uint16_t block = header_.first_block; block != 0;) {
      std::uint8_t bytes[header_layout::kBlockHeaderSize];
      const BlockHeader head = ReadBlockHeader(block, visited, [&](std::uint64_t at) {
        return file_->ReadAt(at, sizeof bytes, bytes) ? bytes : nullptr;
      });
      count += static_cast<std::uint64_t>(head.records);
      block = head.next;
    }
    return count;
  }

  // A walk that failed stays failed: the same error again, rather than rows from a block that
  // could not be trusted or a misleading end.
  bool Next() {
    if (!broken_.empty()) throw ParadoxError(broken_);
    try {
      return Advance();
    } catch (const ParadoxError& error) {
      broken_ = error.what();
      has_record_ = false;
      throw;
    }
  }

  bool Advance() {
    if (finished_) return false;
    if (!started_) {
      started_ = true;
      next_block_ = header_.first_block;
    }
    // A loop, not a single test, because empty blocks may follow one another. On the first call
    // both values are 0, so it also enters the first block.
    while (index_ >= records_in_block_) {
      if (next_block_ == 0) {
        finished_ = true;
        has_record_ = false;
        return false;
      }
      const std::uint16_t block = next_block_;
      const BlockHeader head = ReadBlockHeader(block, visited_, [&](std::uint64_t at) {
        return file_->View(at, header_layout::kBlockHeaderSize);
      });
      block_at_ = BlockOffset(block);
      next_block_ = head.next;
      records_in_block_ = head.records;
      index_ = 0;
    }
    const std::uint64_t at = block_at_ + header_layout::kBlockHeaderSize +
                             static_cast<std::uint64_t>(index_) * record_.size();
    const std::uint8_t* bytes = file_->View(at, record_.size());
    if (bytes == nullptr) Fail(path_, "fichier tronqué (enregistrement incomplet)");
    std::copy(bytes, bytes + record_.size(), record_.begin());
    ++index_;
    has_record_ = true;
    return true;
  }

  // A blob is NULL when its length is 0, whatever its reference; an alpha value when its first
  // byte is 0, even if other bytes follow.
  bool IsNull(std::size_t field) const {
    const std::uint8_t* bytes = FieldBytes(field);
    const FieldInfo& info = header_.fields[field];
    if (IsBlob(info.type)) return U32Le(bytes + info.size - kBlobReference + 4) == 0;
    if (info.type == FieldType::kAlpha) return bytes[0] == 0;
    return IsNullValue(info.type, bytes, StorageSize(info));
  }

  // An empty result does not prove NULL, since a graphic of just 8 bytes gives one too; IsNull
  // tells them apart.
  std::string Text(std::size_t field) {
    if (IsNull(field)) return "";
    const std::uint8_t* bytes = FieldBytes(field);
    const FieldInfo& info = header_.fields[field];
    const int code_page = header_.info.effective_code_page;
    if (info.type == FieldType::kAlpha) {
      // A value that fills the whole field has no terminating zero, so the search stops at the
      // field's width.
      const auto* end = std::find(bytes, bytes + info.size, 0);
      return ToUtf8(code_page, std::string_view(reinterpret_cast<const char*>(bytes),
                                                static_cast<std::size_t>(end - bytes)));
    }
    if (IsBlob(info.type)) {
      std::string data = BlobData(field, bytes);
      if (info.type == FieldType::kGraphic) {
        if (data.size() < static_cast<std::size_t>(kGraphicPrefix)) {
          Fail(path_, "image trop courte dans le champ « " + info.name + " »");
        }
        data.erase(0, kGraphicPrefix);
      }
      if (IsText(info.type)) return ToUtf8(code_page, data);
      return HexText(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    }
    std::string text;
    if (!FixedValueText(info.type, bytes, StorageSize(info), text)) {
      Fail(path_, "valeur invalide dans le champ « " + info.name + " »");
    }
    return text;
  }

 private:
  // Blocks are numbered from 1; 0 ends the chain and must not come here. With a 2048-byte header
  // and 4096-byte blocks, block 3 starts at 2048 + 2 * 4096 = 10240.
  std::uint64_t BlockOffset(std::uint16_t block) const {
    return static_cast<std::uint64_t>(header_.info.header_size) +
           (static_cast<std::uint64_t>(block) - 1) * static_cast<std::uint64_t>(header_.info.block_size);
  }

  // Checks block `block` of the chain, marking it in `visited` (block numbers are 16-bit, so this
  // costs at most 8 KiB whatever the table's size); `read` gives its 6 header bytes (nullptr when
  // past the end). A block met twice means a cycle: it is refused before any row repeats.
  template <typename Read>
  BlockHeader ReadBlockHeader(std::uint16_t block, std::vector<bool>& visited, Read read) const {
    // This must come before the lookup in visited, which has entries only up to blocks_in_file,
    // capped at 65535.
    if (block > header_.blocks_in_file) {
      Fail(path_, "bloc " + std::to_string(block) + " hors du fichier");
    }
    if (visited.empty()) visited.resize(static_cast<std::size_t>(std::min<std::uint64_t>(header_.blocks_in_file, 0xFFFF)) + 1);
    if (visited[block]) Fail(path_, "chaîne de blocs en boucle (bloc " + std::to_string(block) + " atteint deux fois)");
    visited[block] = true;
    const std::uint64_t at = BlockOffset(block);
    const std::uint8_t* bytes = read(at);
    if (bytes == nullptr) Fail(path_, "fichier tronqué (bloc " + std::to_string(block) + ")");
    BlockHeader head;
    head.next = U16Le(bytes);
    // The value is the offset of the last record, not a count, and is negative in an empty block.
    // With 50-byte records, 150 means 4 records, and 206 bytes used with the header.
    const auto extra = static_cast<std::int16_t>(U16Le(bytes + 4));
    if (extra >= 0) {
      if (extra % header_.record_size != 0) {
        Fail(path_, "bloc " + std::to_string(block) + " incohérent (taille des données)");
      }
      head.records = extra / header_.record_size + 1;
      const std::uint64_t used = header_layout::kBlockHeaderSize +
                                 static_cast<std::uint64_t>(head.records) * header_.record_size;
      if (used > static_cast<std::uint64_t>(header_.info.block_size)) {
        Fail(path_, "bloc " + std::to_string(block) + " incohérent (trop d'enregistrements)");
      }
      // Only the used part has to be in the file, so a last block that ends right after its
      // records is accepted.
      if (at + used > file_->Size()) {
        Fail(path_, "fichier tronqué (bloc " + std::to_string(block) + " incomplet)");
      }
    }
    return head;
  }

  // A wrong index throws out_of_range, the caller's error. Having no current record, which is so
  // before the first Next, after the end and after a failed walk, throws ParadoxError.
  const std::uint8_t* FieldBytes(std::size_t field) const {
    if (field >= header_.fields.size()) {
      throw std::out_of_range("champ " + std::to_string(field) + " inexistant");
    }
    if (!has_record_) Fail(path_, "aucun enregistrement courant");
    return record_.data() + header_.offsets[field];
  }

  std::string BlobData(std::size_t field, const std::uint8_t* bytes) {
    const FieldInfo& info = header_.fields[field];
    // A field of 20 bytes has a leader of 10, which is then the longest value it can hold without
    // the .MB.
    const int leader = info.size - kBlobReference;
    const std::uint32_t reference = U32Le(bytes + leader);
    const std::uint32_t length = U32Le(bytes + leader + 4);
    if (reference == 0) {
      // Short values live in the record's leader alone.
      if (length > static_cast<std::uint32_t>(leader)) {
        Fail(path_, "blob incohérent dans le champ « " + info.name + " »");
      }
      return std::string(reinterpret_cast<const char*>(bytes), length);
    }
    // Opened at the first value that needs it and then kept, so a table whose values all fit in
    // their leaders can be read without an .MB.
    if (!blobs_) {
      blobs_ = BlobFile::OpenBeside(path_);
      if (!blobs_) Fail(path_, "fichier des blobs (.MB) introuvable");
    }
    return blobs_->Read(reference, length);
  }

  std::string path_;
  std::unique_ptr<WindowedFile> file_;
  // Must stay declared before record_, whose initializer takes its size from it: members are
  // initialized in the order of declaration.
  TableHeader header_;
  std::unique_ptr<BlobFile> blobs_;
  std::vector<std::uint8_t> record_;
  bool started_ = false;
  bool finished_ = false;
  bool has_record_ = false;
  std::uint16_t next_block_ = 0;
  std::uint64_t block_at_ = 0;
  int records_in_block_ = 0;
  int index_ = 0;
  std::vector<bool> visited_;
  std::string broken_;  // the error that stopped the walk, if any
};

std::unique_ptr<ParadoxTable> ParadoxTable::Open(const std::string& native_path,
                                                 int default_code_page) {
  auto file = WindowedFile::Open(native_path);
  if (!file) Fail(native_path, "fichier introuvable ou illisible");
  // A file shorter than 64 KiB is read whole; ParseTableHeader gets the true file size beside
  // these bytes.
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), kLargestHeader)));
  if (!file->ReadAt(0, head.size(), head.data())) Fail(native_path, "lecture impossible");
  TableHeader header = ParseTableHeader(head, file->Size(), default_code_page, native_path);
  return std::unique_ptr<ParadoxTable>(new ParadoxTable(
      std::make_unique<Impl>(native_path, std::move(file), std::move(header))));
}

ParadoxTable::ParadoxTable(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
ParadoxTable::~ParadoxTable() = default;

const TableInfo& ParadoxTable::Info() const { return impl_->Header().info; }
const std::vector<FieldInfo>& ParadoxTable::Fields() const { return impl_->Header().fields; }
std::uint64_t ParadoxTable::CountRecords() { return impl_->CountRecords(); }
bool ParadoxTable::Next() { return impl_->Next(); }
bool ParadoxTable::IsNull(std::size_t field) const { return impl_->IsNull(field); }
// Constant for the caller only: the call may open the .MB and keep it in Impl.
std::string ParadoxTable::Text(std::size_t field) const { return impl_->Text(field); }

}  // namespace classement::paradox
