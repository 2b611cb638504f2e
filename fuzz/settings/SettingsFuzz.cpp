// libFuzzer target for the settings-file reader: an input is a whole settings file (Vantrope.ini,
// VANTROPE.VER, the engine's own). Values are looked up and read as integers; then one key is set
// and must read back as set, while a key of another section keeps its value. Any crash, sanitizer
// report, exception or broken round trip is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/IniSettingsFile.h"
#include "platform/text/IniText.h"

using namespace classement::platform_text;
using classement::ParseSettingsInteger;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const std::pair<const char*, const char*> kLookups[] = {
      {"Database", "Server"}, {"DBKERNEL", "Server"}, {"Troubles", "InitBDESettings"}, {"", ""}, {"x", "="}};
  for (const auto& [section, key] : kLookups) {
    if (const auto value = FindIniValue(bytes, section, key)) (void)ParseSettingsInteger(*value);
  }
  (void)ParseSettingsInteger(bytes.substr(0, 40));

  const std::string edited = SetIniValue(bytes, "Database", "Server", "C:\\Quorvane\\Base\\");
  const auto read_back = FindIniValue(edited, "Database", "Server");
  if (!read_back || *read_back != "C:\\Quorvane\\Base\\") std::abort();
  if (FindIniValue(edited, "Troubles", "InitBDESettings") != FindIniValue(bytes, "Troubles", "InitBDESettings")) {
    std::abort();
  }
  return 0;
}
