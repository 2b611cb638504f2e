/*
 * Writes a Paradox table to a stream as header facts and then CSV, row by row, without holding the
 * rows in memory. Field names and readable values pass through CsvCell. A ParadoxError from
 * reading one value is caught at its cell, while one from opening the table, counting its records
 * or moving to the next row goes up to the caller.
 */
#include "tools/pxdump/TableDump.h"

#include "engine/paradox/ParadoxTable.h"

namespace classement::paradox {

std::string CsvCell(const std::string& text) {
  // Text without special characters is returned as is; a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string cell = "\"";
  for (char c : text) {
    if (c == '"') cell += '"';
    cell += c;
  }
  return cell + "\"";
}

void DumpTable(const std::string& path, int default_code_page, std::ostream& out,
               UnreadableValues& unreadable) {
  auto table = ParadoxTable::Open(path, default_code_page);
  const TableInfo& info = table->Info();
  const auto& fields = table->Fields();
  out << "# version: " << info.version_text << " (" << info.version_byte << ")\n"
      << "# code page: " << info.code_page << " (read as " << info.effective_code_page << ")\n"
      << "# block size: " << info.block_size << "\n"
      << "# header size: " << info.header_size << "\n"
      << "# keyed: " << (info.keyed ? "yes" : "no") << "\n"
      << "# records: " << table->CountRecords() << " (header: " << info.header_record_count << ")\n"
      << "# fields:";
  for (const auto& field : fields) {
    // The field type's value is its letter, so an alpha field of 255 prints as A255.
    out << ' ' << field.name << ' ' << static_cast<char>(field.type) << field.size << ';';
  }
  out << "\n";
  for (std::size_t i = 0; i < fields.size(); ++i) out << (i ? "," : "") << CsvCell(fields[i].name);
  out << "\r\n";
  std::uint64_t row = 0;
  while (table->Next()) {
    ++row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string cell;
      try {
        cell = CsvCell(table->Text(i));
      } catch (const ParadoxError& error) {
        // One value lost is no reason to lose the rows after it: it is marked and counted.
        cell = kUnreadableCell;
        // The count before the increment is tested, so the first failure alone records its place.
        // Rows are numbered from 1, without the line of field names.
        if (unreadable.count++ == 0) {
          unreadable.first =
              "ligne " + std::to_string(row) + ", champ " + fields[i].name + " : " + error.what();
        }
      }
      out << (i ? "," : "") << cell;
    }
    out << "\r\n";
  }
}

}  // namespace classement::paradox
