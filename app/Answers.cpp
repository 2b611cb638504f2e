/*
 * Pulls lines from the borrowed stream until one holds more than blanks; the stream's position is
 * all that advances between calls.
 */
#include "app/Answers.h"

namespace classement {

std::optional<std::string> AnswerSource::Next() {
  std::string line;
  while (std::getline(in_, line)) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const auto last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
  }
  return std::nullopt;
}

}  // namespace classement
