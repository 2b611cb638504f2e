// The user's decimal separator, from the POSIX locale variables, without touching the process's own
// locale.
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Numbers.h"

namespace classement {
namespace {

// The first of LC_ALL, LC_NUMERIC, LANG that is set and not empty, as POSIX orders them.
std::string NumericLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// Languages that write a decimal comma, for locales this machine has not generated.
char SeparatorByLanguage(const std::string& name) {
  const std::string language = name.substr(0, name.find_first_of("_.@"));
  const std::string territory =
      name.find('_') == std::string::npos ? "" : name.substr(name.find('_') + 1, 2);
  static constexpr std::array<std::string_view, 40> kComma{
      "fr", "de", "es", "it", "pt", "nl", "ru", "pl", "cs", "sk", "sl", "hr", "sr", "bs",
      "bg", "ro", "hu", "da", "sv", "nb", "nn", "no", "fi", "et", "lv", "lt", "el", "tr",
      "uk", "be", "ca", "eu", "gl", "id", "vi", "az", "kk", "is", "lb", "br"};
  for (const std::string_view comma : kComma) {
    if (language == comma) {
      // Switzerland writes a point in German and Italian.
      if (territory == "CH" && (language == "de" || language == "it")) return '.';
      return ',';
    }
  }
  return '.';
}

}  // namespace

NumberFormat NumberFormat::FromUserLocale() {
  const std::string name = NumericLocaleName();
  if (name == "C" || name == "POSIX" || name.starts_with("C.")) return NumberFormat('.');
  // Asking a locale object of our own leaves the process's locale alone.
  if (locale_t locale = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr));
      locale != static_cast<locale_t>(nullptr)) {
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    const bool single = radix != nullptr && std::strlen(radix) == 1;
    const char separator = single ? radix[0] : '.';
    freelocale(locale);
    if (single) return NumberFormat(separator);
  }
  return NumberFormat(SeparatorByLanguage(name));
}

}  // namespace classement
