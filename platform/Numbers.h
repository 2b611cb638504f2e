// Numbers as text with the user's decimal separator.
#pragma once

#include <optional>
#include <string>

namespace classement {

class NumberFormat {
 public:
  explicit NumberFormat(char decimal_separator) : separator_(decimal_separator) {}

  // The separator of the user's locale (LC_NUMERIC, then LC_ALL / LANG): "," for a French locale.
  static NumberFormat FromUserLocale();

  char DecimalSeparator() const { return separator_; }

  // General format, at most 15 significant digits, plain decimal notation, no grouping, no
  // trailing zeros, no separator without a fraction: 4.3 -> "4,3" (comma locale), 5 -> "5".
  std::string Format(double value) const;

  // Reads back a text in that format (the same separator); nullopt when it is not a number.
  std::optional<double> Parse(const std::string& text) const;

 private:
  char separator_;
};

}  // namespace classement
