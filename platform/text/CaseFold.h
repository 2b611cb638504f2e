// Letter-case-blind comparison of file names, as a Windows file system does it.
//
// Names are UTF-8 texts; each code point is mapped through Unicode simple case folding (one code
// point to one code point, so "ß" stays "ß" and "İ" stays "İ"). The table covers Basic Latin,
// Latin-1 Supplement, Latin Extended-A, Latin Extended Additional, Greek, Cyrillic and its
// supplement, Armenian and the full-width Latin letters: the scripts a French practice meets.
// Names are not normalised: a precomposed "é" and "e" followed by a combining accent are different
// names, as they are on Windows.
//
// Invalid UTF-8 never fails: each byte that does not start a valid sequence stands for itself and
// is kept apart from every valid character (it is mapped to a lone surrogate, U+DC80 + byte, which
// no valid UTF-8 text can produce), so two different names never fold to the same key by accident.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace classement::platform_text {

// The simple case folding of one code point (itself when it has none).
char32_t FoldCodePoint(char32_t c);

// The folded form of a UTF-8 name, as UTF-8 (invalid bytes become encoded lone surrogates).
std::string FoldName(std::string_view name);

// Equal when the two names fold to the same text; no allocation.
bool FoldEqual(std::string_view a, std::string_view b);

// A hash of the folded name, consistent with FoldEqual; no allocation.
std::size_t FoldHash(std::string_view name);

}  // namespace classement::platform_text
