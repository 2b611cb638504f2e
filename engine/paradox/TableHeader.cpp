#include "engine/paradox/TableHeader.h"

#include "engine/paradox/Bytes.h"
#include "engine/paradox/CodePages.h"
#include "engine/paradox/Failure.h"

namespace classement::paradox {
namespace {
namespace hl = header_layout;

constexpr int kBcdStorage = 17;
constexpr int kBlobReference = 10;

struct TypeCode {
  std::uint8_t byte;
  FieldType type;
};
constexpr TypeCode kTypeCodes[] = {
    {0x01, FieldType::kAlpha},    {0x02, FieldType::kDate},      {0x03, FieldType::kShort},
    {0x04, FieldType::kLong},     {0x05, FieldType::kCurrency},  {0x06, FieldType::kNumber},
    {0x09, FieldType::kLogical},  {0x0C, FieldType::kMemo},      {0x0D, FieldType::kBinary},
    {0x0E, FieldType::kFormattedMemo}, {0x0F, FieldType::kOle},  {0x10, FieldType::kGraphic},
    {0x14, FieldType::kTime},     {0x15, FieldType::kTimestamp}, {0x16, FieldType::kAutoInc},
    {0x17, FieldType::kBcd},      {0x18, FieldType::kBytes},
};

std::string VersionText(int version) {
  if (version == 3) return "3.0";
  if (version == 4) return "3.5";
  if (version <= 9) return "4.x";
  if (version <= 11) return "5.x";
  return "7.x";
}

// Whether the declared size suits the type; false sizes would put every later field astray.
bool SizeFits(FieldType type, int size) {
  switch (type) {
    case FieldType::kAlpha:
    case FieldType::kBytes:
      return size >= 1 && size <= 255;
    case FieldType::kShort:
      return size == 2;
    case FieldType::kDate:
    case FieldType::kLong:
    case FieldType::kTime:
    case FieldType::kAutoInc:
      return size == 4;
    case FieldType::kCurrency:
    case FieldType::kNumber:
    case FieldType::kTimestamp:
      return size == 8;
    case FieldType::kLogical:
      return size == 1;
    case FieldType::kBcd:
      return size >= 0 && size <= 32;
    case FieldType::kMemo:
    case FieldType::kBinary:
    case FieldType::kFormattedMemo:
    case FieldType::kOle:
    case FieldType::kGraphic:
      return size >= kBlobReference && size <= 255;
  }
  return false;
}

}  // namespace

int StorageSize(const FieldInfo& field) {
  return field.type == FieldType::kBcd ? kBcdStorage : field.size;
}

bool FieldTypeOfByte(std::uint8_t byte, FieldType& type) {
  for (const auto& code : kTypeCodes) {
    if (code.byte == byte) {
      type = code.type;
      return true;
    }
  }
  return false;
}

std::uint8_t ByteOfFieldType(FieldType type) {
  for (const auto& code : kTypeCodes) {
    if (code.type == type) return code.byte;
  }
  return 0;
}

TableHeader ParseTableHeader(const std::vector<std::uint8_t>& bytes, std::uint64_t file_size,
                             int default_code_page, const std::string& path) {
  if (bytes.size() < static_cast<std::size_t>(hl::kMinimumSize)) {
    Fail(path, "fichier tronqué (en-tête incomplet)");
  }
  const std::uint8_t* h = bytes.data();
  TableHeader header;
  TableInfo& info = header.info;
  info.version_byte = h[hl::kVersion];
  if (info.version_byte < 3 || info.version_byte > 12) {
    Fail(path, "version de table non prise en charge (octet de version " +
                   std::to_string(info.version_byte) + ")");
  }
  info.version_text = VersionText(info.version_byte);
  const int file_type = h[hl::kFileType];
  if (file_type != 0 && file_type != 2) {
    Fail(path, "ce fichier n'est pas une table de données (type " + std::to_string(file_type) + ")");
  }
  info.keyed = file_type == 0;
  const int block_kib = h[hl::kBlockSizeKib];
  if (block_kib != 1 && block_kib != 2 && block_kib != 4 && block_kib != 8 && block_kib != 16 &&
      block_kib != 32) {
    Fail(path, "taille de bloc incohérente (" + std::to_string(block_kib) + " Kio)");
  }
  info.block_size = block_kib * 1024;
  info.header_size = U16Le(h + hl::kHeaderSize);
  info.header_record_count = U32Le(h + hl::kRecordCount);
  header.record_size = U16Le(h + hl::kRecordSize);
  header.first_block = U16Le(h + hl::kFirstBlock);
  const bool new_layout = info.version_byte >= hl::kFirstDataVersion;
  const int field_base = new_layout ? hl::kFieldsNew : hl::kFieldsOld;
  if (info.header_size < field_base) Fail(path, "en-tête incohérent (taille d'en-tête trop petite)");
  if (static_cast<std::uint64_t>(info.header_size) > file_size ||
      bytes.size() < static_cast<std::size_t>(info.header_size)) {
    Fail(path, "fichier tronqué (en-tête incomplet)");
  }

  const std::uint32_t encryption =
      new_layout ? U32Le(h + hl::kEncryption) : U32Le(h + hl::kOldEncryption);
  if (encryption != 0) Fail(path, "table protégée par mot de passe (chiffrée), lecture impossible");

  info.code_page = new_layout ? U16Le(h + hl::kCodePage) : 0;
  if (IsSupportedCodePage(info.code_page)) {
    info.effective_code_page = info.code_page;
  } else if (IsSupportedCodePage(default_code_page)) {
    info.effective_code_page = default_code_page;
  } else {
    Fail(path, "page de codes " + std::to_string(info.code_page) +
                   " inconnue et page de codes par défaut " + std::to_string(default_code_page) +
                   " non prise en charge");
  }

  const int field_count = U16Le(h + hl::kFieldCount);
  if (field_count < 1 || field_count > 1024) {
    Fail(path, "en-tête incohérent (nombre de champs " + std::to_string(field_count) + ")");
  }
  // Pairs, then one pointer, one name pointer per field, the table name, then the field names.
  const std::size_t table_name_size = info.version_byte >= 12 ? 261 : 79;
  std::size_t names_at = static_cast<std::size_t>(field_base) + 2u * field_count + 4u +
                         4u * field_count + table_name_size;
  if (names_at > static_cast<std::size_t>(info.header_size)) {
    Fail(path, "en-tête incohérent (les descriptions de champs dépassent l'en-tête)");
  }
  int offset = 0;
  for (int i = 0; i < field_count; ++i) {
    FieldInfo field;
    const std::uint8_t type_byte = h[field_base + 2 * i];
    if (!FieldTypeOfByte(type_byte, field.type)) {
      Fail(path, "type de champ inconnu (" + std::to_string(type_byte) + ") pour le champ " +
                     std::to_string(i + 1));
    }
    field.size = h[field_base + 2 * i + 1];
    if (!SizeFits(field.type, field.size)) {
      Fail(path, "taille incohérente (" + std::to_string(field.size) + ") pour le champ " +
                     std::to_string(i + 1));
    }
    std::size_t end = names_at;
    while (end < static_cast<std::size_t>(info.header_size) && h[end] != 0) ++end;
    if (end >= static_cast<std::size_t>(info.header_size)) {
      Fail(path, "en-tête incohérent (nom du champ " + std::to_string(i + 1) + " inachevé)");
    }
    field.name = ToUtf8(info.effective_code_page,
                        std::string_view(reinterpret_cast<const char*>(h + names_at), end - names_at));
    names_at = end + 1;
    header.offsets.push_back(offset);
    offset += StorageSize(field);
    header.fields.push_back(std::move(field));
  }
  if (offset != header.record_size) {
    Fail(path, "taille d'enregistrement incohérente (" + std::to_string(header.record_size) +
                   " octets déclarés, " + std::to_string(offset) + " selon les champs)");
  }
  if (header.record_size + hl::kBlockHeaderSize > info.block_size) {
    Fail(path, "taille d'enregistrement plus grande qu'un bloc");
  }
  header.blocks_in_file =
      (file_size - info.header_size + info.block_size - 1) / static_cast<std::uint64_t>(info.block_size);
  return header;
}

}  // namespace classement::paradox
