// The user's decimal separator, from the Windows regional settings.
#include "platform/windows/Win32.h"

#include "platform/Numbers.h"

namespace classement {

NumberFormat NumberFormat::FromUserLocale() {
  wchar_t separator[8] = {};
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
  // A separator of one ASCII character is the only kind the formatting writes; any other keeps ".".
  if (length == 2 && separator[0] > 0 && separator[0] < 0x80) return NumberFormat(static_cast<char>(separator[0]));
  return NumberFormat('.');
}

}  // namespace classement
