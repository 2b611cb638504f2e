// Numbers as text with a comma or a point, and the separator of the user's locale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/Numbers.h"

namespace classement {
namespace {

TEST(NumberFormatFormat, GeneralFormatWithFifteenDigitsInBothSeparators) {
  const struct {
    double value;
    const char* comma;
    const char* point;
  } cases[] = {
      {430 / 100.0, "4,3", "4.3"},
      {431 / 100.0, "4,31", "4.31"},
      {429 / 100.0, "4,29", "4.29"},
      {500 / 100.0, "5", "5"},
      {0, "0", "0"},
      {-0.0, "0", "0"},
      {10, "10", "10"},
      {-1.5, "-1,5", "-1.5"},
      {0.1 + 0.2, "0,3", "0.3"},
      {1.0 / 3, "0,333333333333333", "0.333333333333333"},
      {123456789012345, "123456789012345", "123456789012345"},
      {1234567890123456, "1,23456789012346E15", "1.23456789012346E15"},
      {1e15, "1E15", "1E15"},
      {0.0001, "0,0001", "0.0001"},
      {0.00001, "1E-5", "1E-5"},
      {-2.5e-7, "-2,5E-7", "-2.5E-7"},
      {1.5e300, "1,5E300", "1.5E300"},
      {HUGE_VAL, "INF", "INF"},
  };
  const NumberFormat comma(',');
  const NumberFormat point('.');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    EXPECT_EQ(comma.Format(c.value), c.comma);
    EXPECT_EQ(point.Format(c.value), c.point);
    // What is written reads back as the same number.
    EXPECT_EQ(comma.Parse(c.comma), point.Parse(c.point));
  }
}

// The whole text has to be a number, except for spaces around it. Digits may be missing on one
// side of the separator (",5" is 0.5 and "5," is 5) but not on both, and an exponent needs its own
// digits. Grouping spaces, hexadecimal and a second separator give nullopt, not the part that
// could be read.
TEST(NumberFormatParse, ReadsItsOwnSeparatorOnly) {
  const struct {
    const char* text;
    char separator;
    std::optional<double> value;
  } cases[] = {
      {"4,3", ',', 4.3},       {"4.3", '.', 4.3},          {"4.3", ',', std::nullopt},
      {"4,3", '.', std::nullopt},                          {"5", ',', 5.0},
      {"-2,5", ',', -2.5},     {"+2,5", ',', 2.5},         {" 4,3 ", ',', 4.3},
      {",5", ',', 0.5},        {"5,", ',', 5.0},           {"1E5", ',', 1e5},
      {"1,5e-3", ',', 1.5e-3}, {"1E", ',', std::nullopt},  {"E5", ',', std::nullopt},
      {"", ',', std::nullopt}, {",", ',', std::nullopt},   {"-", ',', std::nullopt},
      {"abc", ',', std::nullopt},                          {"4,3x", ',', std::nullopt},
      {"1,2,3", ',', std::nullopt},                        {"1 000", ',', std::nullopt},
      {"0x10", '.', std::nullopt},                         {"4,3.", ',', std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with '" + c.separator + "'");
    EXPECT_EQ(NumberFormat(c.separator).Parse(c.text), c.value);
  }
}

// The version check compares the text read back with 4.3: 430 passes, 429 does not.
TEST(NumberFormatParse, TheVersionTextReadsBackAsTheNearestDouble) {
  // Equality is exact on purpose, without a tolerance: 430 / 100.0 goes out as "4,3" or "4.3" and
  // has to come back as the very double the literal 4.3 stands for.
  for (const char separator : {',', '.'}) {
    const NumberFormat format(separator);
    EXPECT_EQ(format.Parse(format.Format(430 / 100.0)), 4.3);
    EXPECT_NE(format.Parse(format.Format(429 / 100.0)), 4.3);
  }
}

// The environment belongs to the whole process, so a locale left behind would reach the tests that
// run after. The destructor puts the old values back, also when a test returns early.
class SavedEnvironment {
 public:
  SavedEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The text is copied because a later setenv may invalidate what getenv returned. nullopt
      // keeps a variable that was unset apart from one that was empty.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~SavedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  // A null argument unsets its variable, while "" sets it to empty; the locale test needs both.
  void Set(const char* lc_all, const char* lc_numeric, const char* lang) {
    const char* values[] = {lc_all, lc_numeric, lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) setenv(kNames[i], values[i], 1);
      else unsetenv(kNames[i]);
    }
  }

 private:
  // Set pairs its arguments with these names by position, so both orders must change together.
  static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The first variable that is set and not empty decides alone: "C" in LC_ALL gives a point even
// with fr_FR in the two others.
TEST(NumberFormatLocale, FollowsLcAllThenLcNumericThenLang) {
  const struct {
    const char* lc_all;
    const char* lc_numeric;
    const char* lang;
    char separator;
  } cases[] = {
      {nullptr, nullptr, nullptr, '.'},
      {nullptr, nullptr, "fr_FR.UTF-8", ','},
      {nullptr, nullptr, "fr_BE@euro", ','},
      {nullptr, nullptr, "en_US.UTF-8", '.'},
      {nullptr, "fr_FR.UTF-8", "en_US.UTF-8", ','},
      {nullptr, "C", "fr_FR.UTF-8", '.'},
      {"C", "fr_FR.UTF-8", "fr_FR.UTF-8", '.'},
      {"de_DE", nullptr, "en_GB", ','},
      {"", "", "fr_CA.UTF-8", ','},  // empty counts as unset
      {"POSIX", nullptr, "fr_FR", '.'},
  };
  SavedEnvironment saved;
  for (const auto& c : cases) {
    // Null pointers are shown as "-", since appending one to a std::string is undefined.
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lc_numeric ? c.lc_numeric : "-") + " " +
                 (c.lang ? c.lang : "-"));
    saved.Set(c.lc_all, c.lc_numeric, c.lang);
    EXPECT_EQ(NumberFormat::FromUserLocale().DecimalSeparator(), c.separator);
  }
}

}  // namespace
}  // namespace classement
