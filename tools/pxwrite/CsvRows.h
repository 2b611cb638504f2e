// Reads CSV (RFC 4180: comma-separated, double quotes around cells that hold commas, quotes or line
// breaks, quotes doubled inside) one row at a time from a stream, so that a table of any size can
// be piped through. A cell that is empty and unquoted is NULL; "" is an empty text.
#pragma once

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace classement::paradox {

class CsvError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

class CsvRows {
 public:
  explicit CsvRows(std::istream& in) : in_(in) {}
  // The next row into `cells`; false at the end of the input. Both CRLF and LF end a row. Throws
  // CsvError on a quote left open or text right after a closing quote, naming the line.
  bool Next(std::vector<std::optional<std::string>>& cells);

 private:
  std::istream& in_;
  long line_ = 0;
};

}  // namespace classement::paradox
