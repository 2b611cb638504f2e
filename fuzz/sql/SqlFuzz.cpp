// Any text given to the SQL parser either parses or is refused with EDatabaseError: never a crash,
// a hang or another exception. What parses is written back in a plain form and must parse again
// to the same statement, so that the tokenizer and the parser agree on quoting and numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/sql/SqlParser.h"
#include "platform/Errors.h"

namespace {

using classement::db::sql::SelectStatement;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

std::string Rewritten(const SelectStatement& s) {
  std::string text = "SELECT ";
  if (s.all_columns) text += "*";
  for (std::size_t i = 0; i < s.columns.size(); ++i) text += (i ? ", " : "") + s.columns[i];
  text += " FROM " + s.table;
  for (std::size_t i = 0; i < s.where.size(); ++i) {
    text += (i ? " AND " : " WHERE ") + s.where[i].column + " = " +
            (s.where[i].value.is_number ? s.where[i].value.text : Quoted(s.where[i].value.text));
  }
  return text;
}

bool Same(const SelectStatement& a, const SelectStatement& b) {
  if (a.all_columns != b.all_columns || a.columns != b.columns || a.table != b.table || a.where.size() != b.where.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.where.size(); ++i) {
    const auto& x = a.where[i];
    const auto& y = b.where[i];
    if (x.column != y.column || x.value.is_number != y.value.is_number || x.value.text != y.value.text) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SelectStatement statement;
  try {
    statement = classement::db::sql::ParseSelect(text);
  } catch (const classement::EDatabaseError&) {
    return 0;
  }
  // "*" alone, or at least one named column; always a table.
  if (statement.table.empty() || statement.all_columns != statement.columns.empty()) std::abort();
  const SelectStatement again = classement::db::sql::ParseSelect(Rewritten(statement));
  if (!Same(statement, again)) std::abort();
  return 0;
}
