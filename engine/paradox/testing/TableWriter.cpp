#include "engine/paradox/testing/TableWriter.h"

#include "engine/paradox/NativePath.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/paradox/Bytes.h"
#include "engine/paradox/CodePages.h"
#include "engine/paradox/FieldCodec.h"
#include "engine/paradox/TableHeader.h"

namespace classement::paradox {
namespace {
namespace hl = header_layout;

constexpr int kMaxNameBytes = 25;
constexpr std::uint32_t kNoOldEncryption = 0xFF00FF00;  // what 4.x and later keep at 0x25
constexpr std::uint8_t kSortOrder = 0x62;
constexpr char kSortOrderName[] = "ANSIINTL";
constexpr int kHeaderGrain = 2048;
constexpr int kBlobReference = 10;         // a blob field's last bytes: reference, length, number
constexpr std::uint32_t kMbBlock = 4096;
constexpr std::uint8_t kSingleBlobType = 2;
constexpr std::uint8_t kPackedBlobsType = 3;
constexpr int kSingleHeader = 9;           // type, block count, length, modification number
constexpr int kPackedHeader = 12;
constexpr int kPackedSlots = 64;
constexpr int kSlotSize = 5;               // start / 16, length / 16 rounded up, number, rest
constexpr std::uint32_t kPackedDataStart = 336;  // the first 16-byte boundary after the slots

int FixedSize(FieldType type) {
  switch (type) {
    case FieldType::kShort: return 2;
    case FieldType::kLong:
    case FieldType::kAutoInc:
    case FieldType::kDate: return 4;
    case FieldType::kNumber:
    case FieldType::kCurrency: return 8;
    case FieldType::kLogical: return 1;
    default: return 0;
  }
}

bool ParseInt(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= low &&
         value <= high;
}

std::string Upper(std::string text) {
  for (auto& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::unique_ptr<TableWriter> TableWriter::Create(const std::string& path,
                                                 std::vector<ColumnDef> columns,
                                                 WriterOptions options) {
  auto writer = std::unique_ptr<TableWriter>(new TableWriter(path, std::move(columns), options));
  writer->file_.reset(OpenFileUtf8(path, "wb"));
  if (!writer->file_) throw WriterError("impossible de créer " + path);
  // The header is written last, once the counts are known; its room is reserved now.
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(writer->header_size_), 0);
  writer->WriteAt(0, zeros.data(), zeros.size());
  return writer;
}

TableWriter::TableWriter(std::string path, std::vector<ColumnDef> columns, WriterOptions options)
    : path_(std::move(path)), columns_(std::move(columns)), options_(options) {
  if (options_.version_byte != 12 && options_.version_byte != 9) {
    throw WriterError("version de table non prise en charge par l'écriture");
  }
  if (!IsSupportedCodePage(options_.code_page)) throw WriterError("page de codes inconnue");
  const int kib = options_.block_size_kib;
  if (kib != 1 && kib != 2 && kib != 4 && kib != 8 && kib != 16 && kib != 32) {
    throw WriterError("taille de bloc invalide");
  }
  if (columns_.empty() || columns_.size() > 255) throw WriterError("nombre de colonnes invalide");
  std::vector<std::string> seen;
  for (auto& column : columns_) {
    std::string encoded;
    if (column.name.empty() || !FromUtf8(options_.code_page, column.name, encoded) ||
        encoded.size() > static_cast<std::size_t>(kMaxNameBytes) ||
        encoded.find('\0') != std::string::npos) {
      throw WriterError("nom de colonne invalide : " + column.name);
    }
    if (std::find(seen.begin(), seen.end(), Upper(column.name)) != seen.end()) {
      throw WriterError("colonne en double : " + column.name);
    }
    seen.push_back(Upper(column.name));
    if (column.type == FieldType::kAlpha) {
      if (column.size < 1 || column.size > 255) throw WriterError("taille alpha invalide : " + column.name);
    } else if (column.type == FieldType::kMemo) {
      if (column.size < 1 || column.size > 240) throw WriterError("taille de mémo invalide : " + column.name);
      column.size += kBlobReference;
    } else if (FixedSize(column.type) == 0) {
      throw WriterError("type de colonne non pris en charge : " + column.name);
    } else {
      column.size = FixedSize(column.type);
    }
    const bool new_type = column.type == FieldType::kLong || column.type == FieldType::kAutoInc ||
                          column.type == FieldType::kLogical;
    if (new_type && options_.version_byte < 10) {
      throw WriterError("type absent des tables 4.x : " + column.name);
    }
    offsets_.push_back(record_size_);
    record_size_ += column.size;
  }
  block_size_ = kib * 1024;
  rows_per_block_ = (block_size_ - hl::kBlockHeaderSize) / record_size_;
  if (rows_per_block_ < 1) throw WriterError("enregistrement plus grand qu'un bloc");
  block_.assign(static_cast<std::size_t>(block_size_), 0);
  const std::size_t count = columns_.size();
  std::size_t needed = hl::kFieldsNew + 2 * count + 4 + 4 * count +
                       (options_.version_byte >= 12 ? 261 : 79) + 2 * count + sizeof kSortOrderName;
  for (const auto& column : columns_) needed += column.name.size() + 1;
  header_size_ = static_cast<int>((needed + kHeaderGrain - 1) / kHeaderGrain * kHeaderGrain);
}

TableWriter::~TableWriter() {
  try {
    Finish();
  } catch (const WriterError&) {
    // Nothing to tell from a destructor; callers that care call Finish themselves.
  }
}

void TableWriter::EncodeRow(const std::vector<Cell>& cells, std::uint8_t* record) {
  if (cells.size() != columns_.size()) throw WriterError("nombre de valeurs différent du nombre de colonnes");
  std::memset(record, 0, static_cast<std::size_t>(record_size_));
  std::int32_t next_auto = next_auto_;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const ColumnDef& column = columns_[i];
    std::uint8_t* out = record + offsets_[i];
    const auto bad = [&]() { return WriterError("valeur invalide pour " + column.name + " : " + *cells[i]); };
    if (!cells[i]) {
      if (column.type == FieldType::kAutoInc) {
        if (next_auto == INT32_MAX) throw WriterError("compteur épuisé : " + column.name);
        EncodeLong(next_auto++, out);
      }
      continue;
    }
    const std::string& text = *cells[i];
    switch (column.type) {
      case FieldType::kAlpha: {
        std::string encoded;
        if (!FromUtf8(options_.code_page, text, encoded) || encoded.size() > static_cast<std::size_t>(column.size) ||
            encoded.find('\0') != std::string::npos) {
          throw bad();
        }
        std::memcpy(out, encoded.data(), encoded.size());
        break;
      }
      case FieldType::kShort: {
        std::int64_t value = 0;
        if (!ParseInt(text, INT16_MIN + 1, INT16_MAX, value)) throw bad();
        EncodeShort(static_cast<std::int16_t>(value), out);
        break;
      }
      case FieldType::kLong:
      case FieldType::kAutoInc: {
        std::int64_t value = 0;
        if (!ParseInt(text, INT32_MIN + 1, INT32_MAX, value)) throw bad();
        EncodeLong(static_cast<std::int32_t>(value), out);
        if (column.type == FieldType::kAutoInc && value >= next_auto) {
          next_auto = value == INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value + 1);
        }
        break;
      }
      case FieldType::kNumber:
      case FieldType::kCurrency: {
        double value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) {
          throw bad();
        }
        EncodeDouble(value, out);
        break;
      }
      case FieldType::kDate: {
        std::int64_t year = 0, month = 0, day = 0;
        std::int32_t day_number = 0;
        if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
            !ParseInt(text.substr(0, 4), 1, 9999, year) || !ParseInt(text.substr(5, 2), 1, 12, month) ||
            !ParseInt(text.substr(8, 2), 1, 31, day) ||
            !DayNumberOfDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), day_number)) {
          throw bad();
        }
        EncodeDate(day_number, out);
        break;
      }
      case FieldType::kMemo: {
        std::string encoded;
        if (!FromUtf8(options_.code_page, text, encoded)) throw bad();
        if (encoded.empty()) break;  // an empty memo is NULL
        const auto leader = static_cast<std::size_t>(column.size - kBlobReference);
        std::memcpy(out, encoded.data(), std::min(leader, encoded.size()));
        const std::uint32_t reference = encoded.size() <= leader ? 0 : StoreBlob(encoded);
        PutU32Le(out + leader, reference);
        PutU32Le(out + leader + 4, static_cast<std::uint32_t>(encoded.size()));
        PutU16Le(out + leader + 8, 1);
        break;
      }
      case FieldType::kLogical:
        if (text == "True") {
          out[0] = 0x81;
        } else if (text == "False") {
          out[0] = 0x80;
        } else {
          throw bad();
        }
        break;
      default:
        throw bad();
    }
  }
  next_auto_ = next_auto;
}

void TableWriter::AddRow(const std::vector<Cell>& cells) {
  if (finished_) throw WriterError("table déjà terminée : " + path_);
  if (rows_ == UINT32_MAX) throw WriterError("trop d'enregistrements");
  if (rows_in_block_ == rows_per_block_) {
    if (blocks_ + 2 > UINT16_MAX) throw WriterError("trop de blocs : choisir des blocs plus grands");
    FlushBlock(static_cast<std::uint16_t>(blocks_ + 2));
  }
  std::uint8_t* record =
      block_.data() + hl::kBlockHeaderSize + static_cast<std::size_t>(rows_in_block_) * record_size_;
  EncodeRow(cells, record);
  ++rows_in_block_;
  ++rows_;
}

void TableWriter::FlushBlock(std::uint16_t next) {
  const auto number = static_cast<std::uint16_t>(blocks_ + 1);
  PutU16Le(block_.data(), next);
  PutU16Le(block_.data() + 2, number - 1u);
  PutU16Le(block_.data() + 4, static_cast<std::uint16_t>((rows_in_block_ - 1) * record_size_));
  WriteAt(header_size_ + static_cast<long>(blocks_) * block_size_, block_.data(), block_.size());
  std::fill(block_.begin(), block_.end(), 0);
  rows_in_block_ = 0;
  ++blocks_;
}

std::vector<std::uint8_t> TableWriter::BuildHeader() const {
  std::vector<std::uint8_t> h(static_cast<std::size_t>(header_size_), 0);
  const auto count = static_cast<std::uint32_t>(columns_.size());
  PutU16Le(&h[hl::kRecordSize], static_cast<std::uint32_t>(record_size_));
  PutU16Le(&h[hl::kHeaderSize], static_cast<std::uint32_t>(header_size_));
  h[hl::kFileType] = 2;  // non-keyed table
  h[hl::kBlockSizeKib] = static_cast<std::uint8_t>(options_.block_size_kib);
  PutU32Le(&h[hl::kRecordCount], rows_);
  PutU16Le(&h[hl::kBlocksInUse], blocks_);
  PutU16Le(&h[hl::kBlockCount], blocks_);
  PutU16Le(&h[hl::kFirstBlock], blocks_ > 0 ? 1u : 0u);
  PutU16Le(&h[hl::kLastBlock], blocks_);
  PutU16Le(&h[hl::kFieldCount], count);
  PutU32Le(&h[hl::kOldEncryption], kNoOldEncryption);
  h[0x29] = kSortOrder;
  h[hl::kVersion] = static_cast<std::uint8_t>(options_.version_byte);
  PutU32Le(&h[hl::kNextAutoInc], static_cast<std::uint32_t>(next_auto_));
  const std::uint32_t level = 0x0100u | static_cast<std::uint32_t>(options_.version_byte);
  PutU16Le(&h[0x58], level);
  PutU16Le(&h[0x5A], level);
  PutU16Le(&h[0x64], count + 1);  // the next field number
  PutU16Le(&h[hl::kCodePage], static_cast<std::uint32_t>(options_.code_page));
  std::size_t at = hl::kFieldsNew;
  for (const auto& column : columns_) {
    h[at++] = ByteOfFieldType(column.type);
    h[at++] = static_cast<std::uint8_t>(column.size);
  }
  at += 4 + 4 * columns_.size();  // pointers that only mean something in the engine's memory
  const std::string table_name = path_.substr(path_.find_last_of("/\\") + 1);
  const std::size_t name_room = options_.version_byte >= 12 ? 261 : 79;
  std::memcpy(&h[at], table_name.data(), std::min(table_name.size(), name_room - 1));
  at += name_room;
  for (const auto& column : columns_) {
    std::string encoded;
    FromUtf8(options_.code_page, column.name, encoded);  // checked in the constructor
    std::memcpy(&h[at], encoded.data(), encoded.size());
    at += encoded.size() + 1;
  }
  for (std::uint32_t i = 1; i <= count; ++i, at += 2) PutU16Le(&h[at], i);
  std::memcpy(&h[at], kSortOrderName, sizeof kSortOrderName);
  return h;
}

void TableWriter::WriteAt(long offset, const std::uint8_t* bytes, std::size_t size) {
  if (std::fseek(file_.get(), offset, SEEK_SET) != 0 || std::fwrite(bytes, 1, size, file_.get()) != size) {
    throw WriterError("écriture impossible dans " + path_);
  }
}

void TableWriter::WriteBlobAt(long offset, const std::uint8_t* bytes, std::size_t size) {
  if (std::fseek(blobs_.get(), offset, SEEK_SET) != 0 || std::fwrite(bytes, 1, size, blobs_.get()) != size) {
    throw WriterError("écriture impossible dans le fichier des mémos de " + path_);
  }
}

std::uint32_t TableWriter::StoreBlob(const std::string& bytes) {
  if (!blobs_) {
    const std::size_t slash = path_.find_last_of("/\\");
    const std::size_t dot = path_.rfind('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path_.substr(0, dot) : path_;
    blobs_.reset(OpenFileUtf8(stem + ".MB", "wb"));
    if (!blobs_) throw WriterError("impossible de créer le fichier des mémos de " + path_);
    std::vector<std::uint8_t> header(kMbBlock, 0);  // block 0: the file's own header
    PutU16Le(&header[1], 1);
    WriteBlobAt(0, header.data(), header.size());
    blob_blocks_ = 1;
  }
  const auto length = static_cast<std::uint32_t>(bytes.size());
  if (length <= kPackedBlobLimit) {
    const std::uint32_t room = (length + 15) / 16 * 16;
    if (packed_.empty() || packed_slots_ == kPackedSlots || packed_free_ + room > kMbBlock) {
      packed_.assign(kMbBlock, 0);
      packed_[0] = kPackedBlobsType;
      PutU16Le(&packed_[1], 1);
      packed_block_ = blob_blocks_++;
      packed_slots_ = 0;
      packed_free_ = kPackedDataStart;
    }
    const int slot = packed_slots_++;
    std::uint8_t* entry = &packed_[kPackedHeader + slot * kSlotSize];
    const std::uint32_t sixteens = (length + 15) / 16;
    entry[0] = static_cast<std::uint8_t>(packed_free_ / 16);
    entry[1] = static_cast<std::uint8_t>(sixteens);
    PutU16Le(entry + 2, 1);
    entry[4] = static_cast<std::uint8_t>(length - (sixteens - 1) * 16);
    std::memcpy(&packed_[packed_free_], bytes.data(), length);
    packed_free_ += room;
    WriteBlobAt(static_cast<long>(packed_block_ * kMbBlock), packed_.data(), packed_.size());
    return packed_block_ * kMbBlock | static_cast<std::uint32_t>(slot);
  }
  const std::uint32_t span = (length + kSingleHeader + kMbBlock - 1) / kMbBlock;
  if (span > UINT16_MAX) throw WriterError("mémo trop long");
  std::vector<std::uint8_t> block(static_cast<std::size_t>(span) * kMbBlock, 0);
  block[0] = kSingleBlobType;
  PutU16Le(&block[1], span);
  PutU32Le(&block[3], length);
  PutU16Le(&block[7], 1);
  std::memcpy(&block[kSingleHeader], bytes.data(), length);
  const std::uint32_t first = blob_blocks_;
  blob_blocks_ += span;
  WriteBlobAt(static_cast<long>(first * kMbBlock), block.data(), block.size());
  return first * kMbBlock | 0xFF;
}

void TableWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  if (rows_in_block_ > 0) FlushBlock(0);
  const auto header = BuildHeader();
  WriteAt(0, header.data(), header.size());
  std::FILE* file = file_.release();
  if (std::fclose(file) != 0) throw WriterError("écriture impossible dans " + path_);
  if (blobs_ && std::fclose(blobs_.release()) != 0) {
    throw WriterError("écriture impossible dans le fichier des mémos de " + path_);
  }
}

}  // namespace classement::paradox
