// The text of an INI settings file: finding a value and changing one line, byte for byte.
//
// Rules (those of the Windows profile functions, as far as the utility meets them):
//   - "[name]" opens a section; lines before the first section belong to none and are ignored;
//   - "key=value": the key is what comes before the first "=", the value what follows; blanks
//     (spaces and tabs) around both are dropped, and one pair of quotes around the value ("x" or
//     'x') is removed;
//   - lines starting with ";" or "#" are comments; other lines without "=" are ignored;
//   - section and key names match without regard to case (CaseFold.h); the first matching
//     section and the first matching key in it count.
// Edits keep every other byte of the file: its signature, its encoding and each line's ending
// (but for the one case SetIniValue names).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace classement::platform_text {

// The value (UTF-8, blanks and quotes removed) of `key` in `section` of the whole file `bytes`;
// nullopt when the section or the key is missing.
std::optional<std::string> FindIniValue(std::string_view bytes, std::string_view section,
                                        std::string_view key);

// The whole file with `key` in `section` set to `value`: the key's line rewritten in place (its
// key text and ending kept), or a line added at the end of the section, or the section added at
// the end of the file. New lines end like the file's first line (CRLF for an empty file); a new
// file is plain ANSI text. A file without a signature whose edit would read in another encoding
// than before (ANSI bytes turned valid UTF-8, see TextCodec.h) is written whole as UTF-16LE with
// a signature instead, so that every line still reads as it did.
std::string SetIniValue(std::string_view bytes, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace classement::platform_text
