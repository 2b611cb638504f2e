// The byte-to-Unicode tables of the code pages that Paradox tables use. Only the upper half
// (0x80..0xFF) differs between them; the lower half is ASCII in every one.
#pragma once

#include <array>

namespace classement::paradox {

// The code points of bytes 0x80..0xFF in `code_page`, or nullptr when the page is not known here.
const std::array<char16_t, 128>* HighHalfOf(int code_page);

}  // namespace classement::paradox
