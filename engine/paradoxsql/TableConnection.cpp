/*
 * Runs a parsed SELECT against one table file of a folder. Execute finds the file, opens it
 * through the given opener and turns column names into indexes, so that unknown columns and
 * mismatched types are refused before the first row is read. The resulting plan goes with the open
 * source into a result set, which filters rows as Fetch advances. Counting opens a second source
 * from the same plan, which leaves the position of Fetch alone.
 */
#include "engine/paradoxsql/TableConnection.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "engine/sql/SqlParser.h"
#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement::db {
namespace {

// Gives a number only when the whole text is one, apart from outer spaces: " +1.50 " gives 1.5,
// while "12a", an empty text or a value out of range for a double gives nullopt.
std::optional<double> ReadNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars takes a leading minus but no leading plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops without error at the first character it cannot use, so the end position must
  // be checked too.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct BoundCondition {
  std::size_t column;
  bool numeric;
  std::string text;
  // Set for a numeric column only; a text column is compared through `text`.
  double number;
};

// The parsed statement bound to one table's columns.
struct Plan {
  std::string native_path;
  std::string shown_path;
  int code_page;
  // Indexes of the table's columns in the order of the result: for SELECT c, a on a table (a, b,
  // c) it holds 2, 0. `names` runs parallel to it.
  std::vector<std::size_t> projection;
  std::vector<std::string> names;
  std::vector<BoundCondition> conditions;
};

// Tests the row the source stands on, stopping at the first condition that fails; with no
// condition every row matches.
bool Matches(const TableSource& source, const std::vector<BoundCondition>& conditions) {
  for (const BoundCondition& c : conditions) {
    // Tested first because NULL reads as "", which would otherwise equal an empty constant.
    if (source.IsNull(c.column)) return false;
    const std::string value = source.Text(c.column);
    if (c.numeric) {
      // Compared as doubles, so a stored "1.50" matches the constant 1.5 although the texts
      // differ.
      const std::optional<double> number = ReadNumber(value);
      if (!number || *number != c.number) return false;
    } else if (value != c.text) {
      return false;
    }
  }
  return true;
}

class TableResult final : public ResultSet {
 public:
  TableResult(std::unique_ptr<TableSource> source, Plan plan, TableOpener opener)
      : source_(std::move(source)), plan_(std::move(plan)), opener_(std::move(opener)) {
    // One slot for each result column, not for each table column; a column selected twice has two
    // slots.
    values_.resize(plan_.projection.size());
    loaded_.resize(plan_.projection.size());
  }

  const std::vector<std::string>& ColumnNames() const override { return plan_.names; }

  bool Fetch() override {
    while (source_->Next()) {
      if (!Matches(*source_, plan_.conditions)) continue;
      // The cached texts belong to the previous row; without this reset Value would return them
      // again for the new one.
      std::fill(loaded_.begin(), loaded_.end(), false);
      return true;
    }
    return false;
  }

  // The reader decodes a value only when asked: a run that reads three of seven columns pays for
  // three.
  const std::string& Value(std::size_t column) override {
    if (!loaded_[column]) {
      values_[column] = source_->Text(plan_.projection[column]);
      loaded_[column] = true;
    }
    return values_[column];
  }
  // `column` counts in the result, so it goes through the projection before it reaches the source.
  bool IsNull(std::size_t column) override { return source_->IsNull(plan_.projection[column]); }

  std::int64_t Count() override {
    // A source of its own, since counting on source_ would use up the rows that Fetch has still to
    // return.
    std::unique_ptr<TableSource> counter = opener_(plan_.native_path, plan_.shown_path, plan_.code_page);
    if (plan_.conditions.empty()) return static_cast<std::int64_t>(counter->CountRecords());
    std::int64_t count = 0;
    while (counter->Next()) {
      if (Matches(*counter, plan_.conditions)) ++count;
    }
    return count;
  }

 private:
  std::unique_ptr<TableSource> source_;
  Plan plan_;
  TableOpener opener_;
  std::vector<std::string> values_;
  std::vector<bool> loaded_;
};

// Ignores ASCII case; when several columns match, the first one wins.
std::optional<std::size_t> FindColumn(const std::vector<SourceColumn>& columns, const std::string& name) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (SameTextAscii(columns[i].name, name)) return i;
  }
  return std::nullopt;
}

class TableConnection final : public Connection {
 public:
  TableConnection(FileSystem& files, std::string folder, int code_page, TableOpener opener)
      : files_(files), folder_(std::move(folder)), code_page_(code_page), opener_(std::move(opener)) {}

  // Tables in a folder have no link to lose.
  bool LinkLost() const override { return false; }

  std::unique_ptr<ResultSet> Execute(const std::string& text) override {
    const sql::SelectStatement statement = sql::ParseSelect(text);
    Plan plan;
    // The folder already ends in a backslash: "C:\Club\" and table Joueurs give
    // "C:\Club\Joueurs.db".
    plan.shown_path = folder_ + statement.table + ".db";
    const std::optional<std::string> native = files_.NativePathOfFile(plan.shown_path);
    if (!native) throw EDatabaseError("Table introuvable : " + plan.shown_path);
    plan.native_path = *native;
    plan.code_page = code_page_;
    std::unique_ptr<TableSource> source = opener_(plan.native_path, plan.shown_path, plan.code_page);
    const std::vector<SourceColumn>& columns = source->Columns();
    auto require = [&](const std::string& name) {
      const std::optional<std::size_t> index = FindColumn(columns, name);
      if (!index) throw EDatabaseError("Colonne inconnue '" + name + "' dans la table " + statement.table);
      return *index;
    };
    if (statement.all_columns) {
      for (std::size_t i = 0; i < columns.size(); ++i) plan.projection.push_back(i);
    } else {
      for (const std::string& name : statement.columns) plan.projection.push_back(require(name));
    }
    // Names are taken from the table, not from the query: SELECT nom on a column Nom is reported
    // as "Nom".
    for (std::size_t index : plan.projection) plan.names.push_back(columns[index].name);
    for (const sql::Condition& condition : statement.where) {
      BoundCondition bound{require(condition.column), columns[require(condition.column)].numeric, condition.value.text,
                           condition.value.number};
      // A quoted constant is accepted if it reads as a number: '12' against a numeric column is
      // compared as 12. Converting it here means it is parsed once, not for each row.
      if (bound.numeric && !condition.value.is_number) {
        const std::optional<double> number = ReadNumber(condition.value.text);
        if (!number) {
          throw EDatabaseError("Type incompatible : la colonne numérique " + condition.column +
                               " est comparée au texte \"" + condition.value.text + "\"");
        }
        bound.number = *number;
      } else if (!bound.numeric && condition.value.is_number) {
        throw EDatabaseError("Type incompatible : la colonne texte " + condition.column + " est comparée au nombre " +
                             condition.value.text);
      }
      plan.conditions.push_back(std::move(bound));
    }
    // The result gets its own copy of the opener, so Count does not depend on this connection
    // still existing.
    return std::make_unique<TableResult>(std::move(source), std::move(plan), opener_);
  }

 private:
  // Held by reference: the file system must outlive the connection.
  FileSystem& files_;
  std::string folder_;
  int code_page_;
  TableOpener opener_;
};

}  // namespace

std::shared_ptr<Connection> OpenTableConnection(FileSystem& files, const std::string& folder, int default_code_page,
                                                TableOpener opener) {
  // Execute appends the table name straight to the folder, so the final backslash is ensured here.
  return std::make_shared<TableConnection>(files, WithTrailingBackslash(folder), default_code_page, std::move(opener));
}

}  // namespace classement::db
