// The answers of the headless mode: one a line, read as they are needed, from a file or from the
// standard input. Blank lines are skipped; a carriage return before the line end is dropped, so
// that answer files written on Windows read the same.
#pragma once

#include <istream>
#include <optional>
#include <string>

namespace classement {

class AnswerSource {
 public:
  explicit AnswerSource(std::istream& in) : in_(in) {}
  // The next answer, trimmed of surrounding blanks; nullopt when none is left.
  std::optional<std::string> Next();

 private:
  std::istream& in_;
};

}  // namespace classement
