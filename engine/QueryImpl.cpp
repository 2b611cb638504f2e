/*
 * Runs one SQL text against the connection registered under a database name and reads the result
 * forward, row by row. Open fetches the first row at once, and from then on has_row_ tells whether
 * there is a current row; Next updates it with each fetch. Field reads check the query and the
 * column before the row, so a bad index throws even on an empty result, while a valid column
 * without a row reads as empty text or 0.
 */
#include "engine/QueryImpl.h"

#include <limits>

#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement::db {

std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return 0;
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // "-430.00" has already lost its sign here and splits into digits "430" and fraction "00",
  // giving -430. "430.50" is refused for its fraction, and "." for having no digit on either side,
  // but ".0" gives 0.
  const std::size_t point = text.find('.');
  std::string_view digits = text.substr(0, point);
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1);
    if (fraction.find_first_not_of('0') != std::string_view::npos) return std::nullopt;
    if (digits.empty() && fraction.empty()) return std::nullopt;
  }
  // Reached by a lone sign, such as "-".
  if (digits.empty() && point == std::string_view::npos) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // The limit is 2147483648, one above the 32-bit maximum, because "-2147483648" is valid.
    // Testing after each digit also keeps a long text from overflowing the 64-bit value.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  // Settles the one value the loop let through: 2147483648 is refused without a minus sign and
  // accepted with one.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

void QueryImpl::SetDatabaseName(const std::string& name) {
  if (Active()) throw EDatabaseError("Impossible de changer la base d'une requête ouverte");
  database_name_ = name;
}

void QueryImpl::ClearSql() {
  Close();
  sql_.clear();
}

void QueryImpl::AddSql(const std::string& line) {
  Close();
  // The line break keeps the last word of one line apart from the first word of the next, so
  // callers need no trailing spaces.
  if (!sql_.empty()) sql_ += '\n';
  sql_ += line;
}

void QueryImpl::Open() {
  if (Active()) return;
  std::shared_ptr<Connection> connection = core_->FindConnection(database_name_);
  if (!connection) throw EDatabaseError("La base '" + database_name_ + "' n'est pas connectée");
  if (sql_.find_first_not_of(" \t\r\n") == std::string::npos) throw EDatabaseError("Requête vide");
  // The result stays in a local until the first fetch has succeeded. If Execute or Fetch throws,
  // result_ is still null and the query remains closed.
  std::unique_ptr<ResultSet> result = connection->Execute(sql_);
  has_row_ = result->Fetch();
  result_ = std::move(result);
  // Held until Close, so that the connection stays alive while its rows are read, even if its
  // other owners let go of it.
  connection_ = std::move(connection);
  count_.reset();
}

void QueryImpl::Close() {
  // The result is released before the connection it came from.
  result_.reset();
  connection_.reset();
  has_row_ = false;
  count_.reset();
}

std::int64_t QueryImpl::RecordCount() {
  if (!Active()) throw EDatabaseError("Requête fermée : nombre d'enregistrements indisponible");
  // Counted at most once per opening, on first request; Open and Close both forget the number.
  if (!count_) count_ = result_->Count();
  return *count_;
}

void QueryImpl::Next() {
  if (!Active() || !has_row_) return;
  has_row_ = result_->Fetch();
}

int QueryImpl::FieldIndex(std::string_view name) const {
  if (!Active()) return -1;
  const std::vector<std::string>& names = result_->ColumnNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With two columns of the same name, the first one wins. An unknown name gives -1, which
    // RequireColumn refuses if it is passed on to a read.
    if (SameTextAscii(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

void QueryImpl::RequireColumn(int index) const {
  if (!Active()) throw EDatabaseError("Requête fermée : aucun champ à lire");
  // The sign is tested first, since a negative index cast to size_t would become a huge number.
  if (index < 0 || static_cast<std::size_t>(index) >= result_->ColumnNames().size()) {
    throw EDatabaseError("Champ n°" + std::to_string(index) + " hors du résultat");
  }
}

std::string QueryImpl::AsString(int index) const {
  RequireColumn(index);
  if (!has_row_) return {};
  return result_->Value(static_cast<std::size_t>(index));
}

std::int32_t QueryImpl::AsInteger(int index) const {
  RequireColumn(index);
  if (!has_row_) return 0;
  const std::string& text = result_->Value(static_cast<std::size_t>(index));
  const std::optional<std::int32_t> value = ParseWholeNumber(text);
  if (!value) {
    throw EDatabaseError("'" + text + "' n'est pas un nombre entier valide (champ " +
                         result_->ColumnNames()[static_cast<std::size_t>(index)] + ")");
  }
  return *value;
}

}  // namespace classement::db
