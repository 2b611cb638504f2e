// A stand-in for the platform's number formatting, linked into the test driver only while the
// platform library has none of its own (see CMakeLists.txt). General format with 15 significant
// digits and the given separator is all the window tests need.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Numbers.h"

namespace classement {

NumberFormat NumberFormat::FromUserLocale() { return NumberFormat(','); }

std::string NumberFormat::Format(double value) const {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  std::string result(text);
  for (char& c : result) {
    if (c == '.') c = separator_;
  }
  return result;
}

std::optional<double> NumberFormat::Parse(const std::string& text) const {
  std::string plain = text;
  for (char& c : plain) {
    if (c == separator_) c = '.';
  }
  char* end = nullptr;
  const double value = std::strtod(plain.c_str(), &end);
  if (plain.empty() || end != plain.c_str() + plain.size()) return std::nullopt;
  return value;
}

}  // namespace classement
