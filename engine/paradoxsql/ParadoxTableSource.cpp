/*
 * Adapts the Paradox reader to the row interface that the SQL layer reads through. The opener at
 * the end opens a table and wraps it in a source, which copies the column list once and then
 * forwards each row or value request to the reader. Reader errors caught on the way become
 * EDatabaseError, with the native folder in their message replaced by the Windows one.
 */
#include <stdexcept>
#include <string>

#include "engine/paradox/ParadoxTable.h"
#include "engine/paradoxsql/TableSource.h"
#include "platform/Errors.h"

namespace classement::db {
namespace {

using paradox::FieldType;

// Decides how WHERE compares the column: a type that falls to the default, such as a date or a
// logical, is compared as text.
bool IsNumeric(FieldType type) {
  switch (type) {
    case FieldType::kShort:
    case FieldType::kLong:
    case FieldType::kCurrency:
    case FieldType::kNumber:
    case FieldType::kAutoInc:
    case FieldType::kBcd:
      return true;
    default:
      return false;
  }
}

// The reader's errors name its files (the table, its blob file) by their native paths; the user
// knows them by their Windows paths, in the table's folder as the database names it.
std::string WithShownPaths(std::string message, const std::string& native_path, const std::string& shown_path) {
  const auto native_cut = native_path.find_last_of('/');
  const auto shown_cut = shown_path.find_last_of('\\');
  // With no separator in one of the paths there is no folder to swap, so the message stays as it
  // is.
  if (native_cut == std::string::npos || shown_cut == std::string::npos) return message;
  // Both folders keep their final separator: with "/data/club/T.db" and "C:\Club\T.db",
  // "/data/club/T.MB" in a message becomes "C:\Club\T.MB".
  const std::string native_folder = native_path.substr(0, native_cut + 1);
  const std::string shown_folder = shown_path.substr(0, shown_cut + 1);
  // The search resumes after the inserted folder, so a shown folder that contained the native one
  // could not make the loop run forever.
  for (std::size_t at = message.find(native_folder); at != std::string::npos;
       at = message.find(native_folder, at + shown_folder.size())) {
    message.replace(at, native_folder.size(), shown_folder);
  }
  return message;
}

class ParadoxTableSource final : public TableSource {
 public:
  ParadoxTableSource(std::unique_ptr<paradox::ParadoxTable> table, std::string native_path, std::string shown_path)
      : table_(std::move(table)), native_path_(std::move(native_path)), shown_path_(std::move(shown_path)) {
    // Same order as the reader's fields, so a column index found here can be passed to the reader
    // unchanged.
    for (const paradox::FieldInfo& field : table_->Fields()) columns_.push_back({field.name, IsNumeric(field.type)});
  }

  const std::vector<SourceColumn>& Columns() const override { return columns_; }

  bool Next() override {
    try {
      return table_->Next();
    } catch (const std::exception& e) {
      throw EDatabaseError(WithShownPaths(e.what(), native_path_, shown_path_));
    }
  }

  bool IsNull(std::size_t column) const override {
    try {
      return table_->IsNull(column);
    } catch (const std::exception& e) {
      throw EDatabaseError(WithShownPaths(e.what(), native_path_, shown_path_));
    }
  }

  std::string Text(std::size_t column) const override {
    try {
      return table_->Text(column);
    } catch (const std::exception& e) {
      throw EDatabaseError(WithShownPaths(e.what(), native_path_, shown_path_));
    }
  }

  std::uint64_t CountRecords() override {
    try {
      return table_->CountRecords();
    } catch (const std::exception& e) {
      throw EDatabaseError(WithShownPaths(e.what(), native_path_, shown_path_));
    }
  }

 private:
  std::unique_ptr<paradox::ParadoxTable> table_;
  std::string native_path_;
  std::string shown_path_;
  std::vector<SourceColumn> columns_;
};

}  // namespace

TableOpener ParadoxTableOpener() {
  return [](const std::string& native_path, const std::string& shown_path, int code_page) -> std::unique_ptr<TableSource> {
    try {
      return std::make_unique<ParadoxTableSource>(paradox::ParadoxTable::Open(native_path, code_page), native_path,
                                                  shown_path);
    } catch (const paradox::ParadoxError& e) {
      throw EDatabaseError(WithShownPaths(e.what(), native_path, shown_path));
    }
  };
}

}  // namespace classement::db
