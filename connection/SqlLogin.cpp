/*
 * The one-argument overload gathers the environment value and the settings file, then leaves the
 * choice to the other.
 */
#include "connection/SqlLogin.h"

#include <cstdlib>

#include "platform/Platform.h"

namespace classement {

std::string SqlLoginPassword(const char* variable_value, SettingsFile& settings) {
  // Null is tested first because the second test dereferences the pointer.
  if (variable_value != nullptr && *variable_value != '\0') return variable_value;
  return settings.ReadString(kSqlSettingsSection, kSqlPasswordKey, kDefaultSqlPassword);
}

std::string SqlLoginPassword(const std::string& prefix) {
  const auto settings = OpenSettingsFileAt(prefix + "/" + kSqlSettingsFileName);
  return SqlLoginPassword(std::getenv(kSqlPasswordVariable), *settings);
}

}  // namespace classement
