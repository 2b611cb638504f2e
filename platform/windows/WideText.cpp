/*
 * Converts text between UTF-8 and UTF-16 and builds the long form of Windows paths. Widen decodes
 * one code point at a time through DecodeUtf8 and writes a surrogate pair where needed; Narrow
 * joins the pairs again and encodes. Input that is not valid is replaced by U+FFFD and the
 * conversion goes on. LongPath works on the result of Widen.
 */
#include "platform/windows/WideText.h"

#include "platform/Utf8.h"

namespace classement::platform_windows {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at `at` and its length in bytes; U+FFFD and 1 for an invalid sequence.
char32_t DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  length = 1;
  if (first < 0x80) return first;
  std::size_t extra = 0;
  char32_t code = 0;
  char32_t least = 0;
  // `least` is the smallest code point that needs this many bytes. It exposes overlong forms: E0
  // 80 80 decodes to 0, below 0x800, and is refused.
  if (first >= 0xC2 && first <= 0xDF) {
    extra = 1, code = first & 0x1F, least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    extra = 2, code = first & 0x0F, least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    extra = 3, code = first & 0x07, least = 0x10000;
  } else {
    return kReplacement;
  }
  for (std::size_t i = 1; i <= extra; ++i) {
    // `length` is still 1 here, so the caller resumes at the very next byte and a valid character
    // after a broken sequence is kept.
    if (at + i >= text.size() || (byte(at + i) & 0xC0) != 0x80) return kReplacement;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
  length = extra + 1;
  return code;
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = 1;
    const char32_t code = DecodeUtf8(utf8, at, length);
    at += length;
    // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits give D83D, the lower ten
    // DE00.
    if (code >= 0x10000) {
      wide.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      wide.push_back(static_cast<wchar_t>(code));
    }
  }
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  std::string text;
  text.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t unit = static_cast<char16_t>(utf16[i]);
    // A high surrogate counts only with a low one right after it; the pair then uses up two units.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() &&
        static_cast<char16_t>(utf16[i + 1]) >= 0xDC00 && static_cast<char16_t>(utf16[i + 1]) <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char16_t>(utf16[i + 1]) - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = kReplacement;
    }
    AppendUtf8(text, unit);
  }
  return text;
}

std::wstring LongPath(std::string_view utf8) {
  std::wstring path = Widen(utf8);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  // Tested before the share form, which also begins with two backslashes; otherwise "\\?\C:\a"
  // would get a second prefix.
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return L"\\\\?\\" + path;
  if (path.size() > 2 && path.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + path.substr(2);
  return path;
}

}  // namespace classement::platform_windows
