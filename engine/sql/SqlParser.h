// Parses the one statement form our Paradox engine runs:
//   SELECT * | column [, column ...] FROM table
//     [WHERE column = constant [AND column = constant ...]] [;]
// Keywords and identifiers compare without regard to case; a constant is a string (double or
// single quotes) or a number (with an optional leading "-"). Everything else is refused with an
// EDatabaseError that names what is not supported (another statement, DISTINCT, OR, ORDER BY, a
// join, an operator other than "=", a comparison between columns, ...) and its position.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace classement::db::sql {

struct Constant {
  bool is_number = false;
  std::string text;  // the string, or the number as written (with its sign)
  double number = 0;
};

struct Condition {
  std::string column;
  Constant value;
};

struct SelectStatement {
  bool all_columns = false;
  std::vector<std::string> columns;  // as written, when not all_columns
  std::string table;
  std::vector<Condition> where;      // all must hold
};

SelectStatement ParseSelect(std::string_view sql);

}  // namespace classement::db::sql
