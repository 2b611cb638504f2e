/*
 * Maps a language driver name to its code page by trying whole names first, then known beginnings,
 * and gives nullopt when neither matches.
 */
#include "engine/config/LanguageDrivers.h"

#include <array>
#include <string>

#include "platform/WindowsPath.h"

namespace classement::db {

std::optional<int> LanguageDriverCodePage(std::string_view driver) {
  const std::string name = AsciiUpperCase(driver);
  struct Exact {
    std::string_view name;
    int code_page;
  };
  // Entries must be in capitals, since the name is upper-cased before the comparison.
  static constexpr std::array<Exact, 11> kExact = {{{"INTL", 1252},
                                                    {"DBWINUS0", 1252},
                                                    {"DBWINWE0", 1252},
                                                    {"DBWINUK0", 1252},
                                                    {"BLLT1FR0", 1252},
                                                    {"BLLT1US0", 1252},
                                                    {"ANSIINTL", 1252},
                                                    {"ASCII", 437},
                                                    {"BLLT1DE0", 850},
                                                    {"BLLT1NL0", 850},
                                                    {"INTL850", 850}}};
  // Whole names are compared, so INTL850 gives 850 and is not caught by INTL.
  for (const Exact& e : kExact) {
    if (name == e.name) return e.code_page;
  }
  struct Prefix {
    std::string_view prefix;
    int code_page;
  };
  static constexpr std::array<Prefix, 4> kPrefixes = {{{"DB437", 437}, {"DB850", 850}, {"DB852", 852}, {"DB866", 866}}};
  for (const Prefix& p : kPrefixes) {
    // At least one character must follow the prefix: DB437US0 gives 437, while DB437 alone falls
    // through to nullopt.
    if (name.size() > p.prefix.size() && name.starts_with(p.prefix)) return p.code_page;
  }
  return std::nullopt;
}

}  // namespace classement::db
