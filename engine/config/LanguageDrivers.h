// Which code page a language driver name stands for.
//
// The engine's configuration names a language driver (\DRIVERS\PARADOX\INIT\ LANGDRIVER, else
// \SYSTEM\INIT\ LANGDRIVER); it decides how the text of a Paradox table that names no code page of
// its own is decoded. Only the names below are known; the mapping is deliberately small:
//   intl, DBWINUS0, DBWINWE0, DBWINUK0, BLLT1FR0, BLLT1US0, ANSIINTL       -> 1252 (Windows Western)
//   ascii, and every name starting DB437                                   -> 437  (DOS US)
//   BLLT1DE0, BLLT1NL0, intl850, and every name starting DB850             -> 850  (DOS Latin 1)
//   every name starting DB852                                              -> 852  (DOS Latin 2)
//   every name starting DB866                                              -> 866  (DOS Cyrillic)
// Names compare without regard to case. Any other name is unknown: the configuration keeps it,
// and connecting a Paradox database reports it. When neither record names a driver (empty or
// missing), tables that name no code page are read as 1252.
#pragma once

#include <optional>
#include <string_view>

namespace classement::db {

// nullopt when the name is not one of the known drivers.
std::optional<int> LanguageDriverCodePage(std::string_view driver);

}  // namespace classement::db
