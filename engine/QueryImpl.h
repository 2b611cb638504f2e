// The query (Query1): runs its text over the connected database of its database name and walks
// the result one row at a time; only the current row is held in memory.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/EngineCore.h"
#include "platform/DatabaseEngine.h"

namespace classement::db {

class QueryImpl final : public Query {
 public:
  explicit QueryImpl(std::shared_ptr<EngineCore> core) : core_(std::move(core)) {}

  // Throws EDatabaseError while open: the result would no longer match its database.
  void SetDatabaseName(const std::string& name) override;
  // Changing the text closes an open query first.
  void ClearSql() override;
  void AddSql(const std::string& line) override;
  // No connected database of that name, an empty text, or the engine's refusal: EDatabaseError.
  // Opening what is open does nothing. On success the first row (if any) is current.
  void Open() override;
  void Close() override;
  bool Active() const override { return result_ != nullptr; }
  std::int64_t RecordCount() override;
  // True when closed, or after the last row.
  bool Eof() const override { return !has_row_; }
  // At the end, or closed: nothing happens.
  void Next() override;
  int FieldIndex(std::string_view name) const override;
  // A column index outside the result, or a closed query: EDatabaseError.
  std::string AsString(int index) const override;
  std::int32_t AsInteger(int index) const override;

 private:
  void RequireColumn(int index) const;

  std::shared_ptr<EngineCore> core_;  // shared: a query may outlive the engine object
  std::string database_name_;
  std::string sql_;
  std::shared_ptr<Connection> connection_;
  std::unique_ptr<ResultSet> result_;
  bool has_row_ = false;
  std::optional<std::int64_t> count_;
};

// The value as a whole number for AsInteger: empty (or blanks) gives 0; an optional sign, digits,
// and an optional fraction of zeros only ("430.00") are accepted within the 32-bit range; anything
// else is nullopt.
std::optional<std::int32_t> ParseWholeNumber(std::string_view text);

}  // namespace classement::db
