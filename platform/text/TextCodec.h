// The character sets of the settings files and registry exports, turned into UTF-8 and back.
//
// A file's encoding is told by its first bytes: EF BB BF is UTF-8 with a signature, FF FE is
// UTF-16LE (what regedit writes); without a signature a file that is valid UTF-8 and holds at least
// one non-ASCII character is read as UTF-8 (Windows-1252 text with accents is almost never valid
// UTF-8, while UTF-8 text read as Windows-1252 would turn every accent into two signs); anything
// else is the ANSI code page, Windows-1252. Decoding never fails: Windows-1252's five unassigned
// bytes become the C1 controls of the same number, so ANSI text goes back byte for byte, and broken
// UTF-16 becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace classement::platform_text {

enum class Encoding { kAnsi, kUtf8, kUtf8Signed, kUtf16Le };

// The encoding of a whole file and the size of its signature (0, 2 or 3 bytes).
Encoding DetectEncoding(std::string_view bytes);
std::size_t SignatureSize(Encoding encoding);
std::string Signature(Encoding encoding);

// Bytes in `encoding` (without signature) to UTF-8, and back. Characters that Windows-1252 cannot
// hold are written as "?".
std::string DecodeText(std::string_view bytes, Encoding encoding);
std::string EncodeText(std::string_view utf8, Encoding encoding);

bool IsValidUtf8(std::string_view bytes);

}  // namespace classement::platform_text
