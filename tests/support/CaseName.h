// Names of the rows of parameterised tests, as ctest lists them: without a name, a row shows as
// the dump of its bytes, which changes from build to build, so that a failing row can neither be
// read nor run again alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace classement::testing {

// `text` as a GoogleTest name: ASCII letters and digits kept, every run of anything else (blanks,
// punctuation, accents) made one "_"; "Empty" for a text with none. Rows whose texts could come
// out alike get their index in front (CaseNameAt).
inline std::string CaseName(std::string_view text) {
  std::string name;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "Empty" : name;
}

inline std::string CaseNameAt(std::size_t index, std::string_view text) {
  return std::to_string(index) + "_" + CaseName(text);
}

}  // namespace classement::testing
