#include <stdexcept>

#include "engine/paradox/ParadoxTable.h"
#include "engine/paradoxsql/TableSource.h"
#include "platform/Errors.h"

namespace classement::db {
namespace {

using paradox::FieldType;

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

// The reader's errors already name the file; they become the engine's error unchanged.
class ParadoxTableSource final : public TableSource {
 public:
  explicit ParadoxTableSource(std::unique_ptr<paradox::ParadoxTable> table) : table_(std::move(table)) {
    for (const paradox::FieldInfo& field : table_->Fields()) columns_.push_back({field.name, IsNumeric(field.type)});
  }

  const std::vector<SourceColumn>& Columns() const override { return columns_; }

  bool Next() override {
    try {
      return table_->Next();
    } catch (const std::exception& e) {
      throw EDatabaseError(e.what());
    }
  }

  bool IsNull(std::size_t column) const override {
    try {
      return table_->IsNull(column);
    } catch (const std::exception& e) {
      throw EDatabaseError(e.what());
    }
  }

  std::string Text(std::size_t column) const override {
    try {
      return table_->Text(column);
    } catch (const std::exception& e) {
      throw EDatabaseError(e.what());
    }
  }

  std::uint64_t CountRecords() override {
    try {
      return table_->CountRecords();
    } catch (const std::exception& e) {
      throw EDatabaseError(e.what());
    }
  }

 private:
  std::unique_ptr<paradox::ParadoxTable> table_;
  std::vector<SourceColumn> columns_;
};

}  // namespace

TableOpener ParadoxTableOpener() {
  return [](const std::string& native_path, const std::string& shown_path, int code_page) -> std::unique_ptr<TableSource> {
    try {
      return std::make_unique<ParadoxTableSource>(paradox::ParadoxTable::Open(native_path, code_page));
    } catch (const paradox::ParadoxError& e) {
      // The reader names the native file; the user knows the table by its Windows path.
      throw EDatabaseError(std::string(e.what()) + " (" + shown_path + ")");
    }
  };
}

}  // namespace classement::db
