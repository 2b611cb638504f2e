#include "connection/SqlLogin.h"

namespace classement {

std::string SqlLoginPassword(const char* variable_value, SettingsFile& settings) {
  if (variable_value != nullptr && *variable_value != '\0') return variable_value;
  return settings.ReadString(kSqlSettingsSection, kSqlPasswordKey, kDefaultSqlPassword);
}

}  // namespace classement
