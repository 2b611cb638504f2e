// Numbers as text, independent of the process's C locale: the windows toolkit may have called
// setlocale, and "%g" or strtod would then follow it. std::to_chars and std::from_chars never do.
#include "platform/Numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace classement {

// The result is made to be read back by Parse on a NumberFormat with the same separator; NaN and
// the infinities become fixed words before any digits are formed.
std::string NumberFormat::Format(double value) const {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";  // and never "-0"
  std::array<char, 64> buffer{};
  // With 15 significant digits 0.1 + 0.2 gives "0.3". An exponent appears below -4 or from 15 up,
  // so 1e14 stays plain and 1e15 comes out as "1e+15". The longest result is far shorter than 64
  // characters, so the error code needs no test.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, 15);
  const std::string_view plain(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  // "1.5e+20" -> "1,5E20", "1e-05" -> "1E-5".
  std::string text;
  const auto exponent_at = plain.find('e');
  // Without an exponent, exponent_at is npos and substr takes the whole text.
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
  // std::from_chars refuses a leading "+", so it is skipped and only "-" is copied. With a comma
  // separator "+1,5E3" becomes "1.5e3", read as 1500.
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
  // Digits on both sides of the separator count: ",5" passes, "," alone does not.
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
  // Whatever stopped the scan is still here, such as the second comma of "1,2,3" or the space of
  // "1 234".
  if (at != view.size()) return std::nullopt;
  double value = 0;
  const char* first = plain.data();
  const auto result = std::from_chars(first, first + plain.size(), value);
  // A value beyond the range of double, such as "1E999", gives nullopt rather than infinity.
  if (result.ec != std::errc() || result.ptr != first + plain.size()) return std::nullopt;
  return value;
}

}  // namespace classement
