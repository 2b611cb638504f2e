/*
 * Builds, splits and compares Windows path texts byte by byte. Each function takes views and
 * returns a new text or a bool, keeping no state. Letter case is handled for ASCII only, so the
 * bytes of multi-byte UTF-8 characters pass through unchanged.
 */
#include "platform/WindowsPath.h"

namespace classement {

std::string Concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (const std::string_view part : parts) text.append(part);
  return text;
}

std::string WithTrailingBackslash(std::string_view path) {
  std::string result(path);
  if (!result.empty() && result.back() != '\\') result.push_back('\\');
  return result;
}

std::string ExtractFilePath(std::string_view path) {
  // A colon also ends the folder part: "C:b.txt" splits into "C:" here and "b.txt" in
  // ExtractFileName, so the two parts joined give the path again.
  const auto cut = path.find_last_of("\\:");
  if (cut == std::string_view::npos) return {};
  return std::string(path.substr(0, cut + 1));
}

std::string ExtractFileName(std::string_view path) {
  const auto cut = path.find_last_of("\\:");
  if (cut == std::string_view::npos) return std::string(path);
  return std::string(path.substr(cut + 1));
}

std::string AsciiUpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  // Changing the case of an ASCII letter keeps its length, so texts of different sizes cannot
  // match.
  if (a.size() != b.size()) return false;
  // Character by character, without copies: the run compares names several times per letter.
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

}  // namespace classement
