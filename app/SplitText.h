// A text cut at each separator: "a|b||c" gives "a", "b", "", "c" (the dialogs' filters and paths).
#pragma once

#include <string>
#include <vector>

namespace classement {

inline std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto cut = text.find(separator, start);
    parts.push_back(text.substr(start, cut - start));
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return parts;
}

}  // namespace classement
