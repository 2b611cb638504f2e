// Numbers as text, independent of the process's C locale: the windows toolkit may have called
// setlocale, and "%g" or strtod would then follow it. std::to_chars and std::from_chars never do.
#include "platform/Numbers.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace classement {
namespace {

// The first of LC_ALL, LC_NUMERIC, LANG that is set and not empty, as POSIX orders them.
std::string NumericLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// Languages that write a decimal comma, for locales this machine has not generated.
char SeparatorByLanguage(const std::string& name) {
  const std::string language = name.substr(0, name.find_first_of("_.@"));
  const std::string territory =
      name.find('_') == std::string::npos ? "" : name.substr(name.find('_') + 1, 2);
  static constexpr std::array<std::string_view, 40> kComma{
      "fr", "de", "es", "it", "pt", "nl", "ru", "pl", "cs", "sk", "sl", "hr", "sr", "bs",
      "bg", "ro", "hu", "da", "sv", "nb", "nn", "no", "fi", "et", "lv", "lt", "el", "tr",
      "uk", "be", "ca", "eu", "gl", "id", "vi", "az", "kk", "is", "lb", "br"};
  for (const std::string_view comma : kComma) {
    if (language == comma) {
      // Switzerland writes a point in German and Italian.
      if (territory == "CH" && (language == "de" || language == "it")) return '.';
      return ',';
    }
  }
  return '.';
}

}  // namespace

NumberFormat NumberFormat::FromUserLocale() {
  const std::string name = NumericLocaleName();
  if (name == "C" || name == "POSIX" || name.starts_with("C.")) return NumberFormat('.');
  // Asking a locale object of our own leaves the process's locale alone.
  if (locale_t locale = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr));
      locale != static_cast<locale_t>(nullptr)) {
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    const bool single = radix != nullptr && std::strlen(radix) == 1;
    const char separator = single ? radix[0] : '.';
    freelocale(locale);
    if (single) return NumberFormat(separator);
  }
  return NumberFormat(SeparatorByLanguage(name));
}

std::string NumberFormat::Format(double value) const {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";  // and never "-0"
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, 15);
  const std::string_view plain(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  // "1.5e+20" -> "1,5E20", "1e-05" -> "1E-5".
  std::string text;
  const auto exponent_at = plain.find('e');
  for (const char c : plain.substr(0, exponent_at)) text.push_back(c == '.' ? separator_ : c);
  if (exponent_at != std::string_view::npos) {
    std::string_view exponent = plain.substr(exponent_at + 1);
    text.push_back('E');
    if (exponent.front() == '-') text.push_back('-');
    if (exponent.front() == '-' || exponent.front() == '+') exponent.remove_prefix(1);
    while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
    text += exponent;
  }
  return text;
}

std::optional<double> NumberFormat::Parse(const std::string& text) const {
  std::string_view view(text);
  while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
  while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
  if (view == "NAN") return std::nan("");
  if (view == "INF") return HUGE_VAL;
  if (view == "-INF") return -HUGE_VAL;
  // Sign, digits, the separator with more digits, then E with a signed exponent: nothing else.
  std::string plain;
  std::size_t at = 0;
  if (at < view.size() && (view[at] == '-' || view[at] == '+')) {
    if (view[at] == '-') plain.push_back('-');
    ++at;
  }
  int mantissa_digits = 0;
  bool separator_seen = false;
  for (; at < view.size(); ++at) {
    const char c = view[at];
    if (c >= '0' && c <= '9') {
      plain.push_back(c);
      ++mantissa_digits;
    } else if (c == separator_ && !separator_seen) {
      plain.push_back('.');
      separator_seen = true;
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return std::nullopt;
  if (at < view.size() && (view[at] == 'E' || view[at] == 'e')) {
    plain.push_back('e');
    ++at;
    if (at < view.size() && (view[at] == '-' || view[at] == '+')) plain.push_back(view[at++]);
    int exponent_digits = 0;
    for (; at < view.size() && view[at] >= '0' && view[at] <= '9'; ++at, ++exponent_digits) {
      plain.push_back(view[at]);
    }
    if (exponent_digits == 0) return std::nullopt;
  }
  if (at != view.size()) return std::nullopt;
  double value = 0;
  const char* first = plain.data();
  const auto result = std::from_chars(first, first + plain.size(), value);
  if (result.ec != std::errc() || result.ptr != first + plain.size()) return std::nullopt;
  return value;
}

}  // namespace classement
