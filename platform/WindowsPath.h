// Windows path texts as the utility forms them.
//
// Paths are plain texts with "\" as the separator and a drive letter or a UNC start; they are formed
// by concatenation, exactly as the product does. These helpers never touch the disk.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace classement {

// The texts one after the other, put together in one allocation: Concat({folder, "Letters\\", id}).
std::string Concat(std::initializer_list<std::string_view> parts);

// Unchanged when empty or ending in "\", else with one "\" appended. Only "\" counts:
// "" -> "", "C:" -> "C:\", "C:\Q" -> "C:\Q\".
std::string WithTrailingBackslash(std::string_view path);

// The folder part of a path, up to and including its last "\" or ":" ("C:\a\b.txt" -> "C:\a\").
// Empty when the path holds neither.
std::string ExtractFilePath(std::string_view path);

// The name after the folder part ("C:\a\b.txt" -> "b.txt").
std::string ExtractFileName(std::string_view path);

// Letters a to z turned into capitals; every other byte (accented letters included) unchanged.
std::string AsciiUpperCase(std::string_view text);

// Equal when only the letters a to z differ in case.
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace classement
