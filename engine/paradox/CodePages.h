// Text conversion between a table's code page and UTF-8. Known pages: 437, 850, 852, 860, 863,
// 865, 866, 1250, 1251, 1252, and 1051 for HP Roman-8 (which has no DOS number of its own).
#pragma once

#include <string>
#include <string_view>

namespace classement::paradox {

// Whether ToUtf8 and FromUtf8 know `code_page`.
bool IsSupportedCodePage(int code_page);

// `bytes` in `code_page` as UTF-8. Every byte maps to one character, so this cannot fail for a
// supported page; an unsupported page is the caller's fault and gives the bytes as Latin-1.
std::string ToUtf8(int code_page, std::string_view bytes);

// `utf8` encoded in `code_page` into `out`. Returns false (`out` then holds no useful text) when the
// text is not valid UTF-8 or holds a character that the page cannot represent.
bool FromUtf8(int code_page, std::string_view utf8, std::string& out);

}  // namespace classement::paradox
