// The SQL Server login password: the utility's one setting.
//
// The password of the "sa" login is never written in the code: it comes from the environment
// variable CLASSEMENT_SQL_PASSWORD when that holds a value, else from the key Password of section
// [SqlServer] in the utility's own settings file classement.ini (beside the emulated machine, in the
// prefix folder), else the setting's default. It goes only into the connection's parameter lines:
// never into an alias, a message or a log.
#pragma once

#include <string>

#include "platform/SettingsFile.h"

namespace classement {

inline constexpr char kSqlPasswordVariable[] = "CLASSEMENT_SQL_PASSWORD";
inline constexpr char kSqlSettingsFileName[] = "classement.ini";
inline constexpr char kSqlSettingsSection[] = "SqlServer";
inline constexpr char kSqlPasswordKey[] = "Password";
// The value the product's installations are set up with.
inline constexpr char kDefaultSqlPassword[] = "kordal";

// The password from the given sources: `variable_value` (the environment variable's value, nullptr
// when it is not set; an empty value counts as not set, as an empty key does), else `settings`,
// else the default.
std::string SqlLoginPassword(const char* variable_value, SettingsFile& settings);

// The password on this machine: the process environment, then <prefix>/classement.ini (`prefix` a
// native path, as DefaultPrefix() gives it), then the default. A settings file that is missing or
// cannot be read counts as holding no password.
std::string SqlLoginPassword(const std::string& prefix);

}  // namespace classement
