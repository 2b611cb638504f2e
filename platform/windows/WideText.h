// UTF-8 at the platform's interfaces, UTF-16 below: the conversions, and the long form of a path
// that the wide-character calls take.
//
// The conversions never fail: bytes that are not valid UTF-8 become U+FFFD, and so do lone
// surrogates of a UTF-16 text, so that a name always goes through and never turns into another
// valid name by accident.
#pragma once

#include <string>
#include <string_view>

namespace classement::platform_windows {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The path as the wide-character calls take it without the 260-character limit and without any
// rewriting of their own: "C:\a\b" -> "\\?\C:\a\b", "\\srv\share\x" -> "\\?\UNC\srv\share\x".
// "/" becomes "\". A relative path, or one already in a "\\?\" or "\\.\" form, is only widened.
std::wstring LongPath(std::string_view utf8);

}  // namespace classement::platform_windows
