/*
 * Converts text through a code page's upper-half table: a direct index on the way to UTF-8, a
 * search of the same table on the way back. Bytes below 0x80 bypass the table both ways. Decoding
 * is strict, so FromUtf8 gives up at the first bad sequence or unmappable character.
 */
#include "engine/paradox/CodePages.h"

#include "engine/paradox/CodePageTables.h"
#include "platform/Utf8.h"

namespace classement::paradox {
namespace {

// Decodes the UTF-8 sequence at `pos`, advancing it; returns false on a malformed or overlong
// sequence or a surrogate.
bool NextCodePoint(std::string_view text, std::size_t& pos, char32_t& point) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  int extra = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    point = lead;
    ++pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, point = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, point = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, point = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  if (pos + extra >= text.size()) return false;  // the sequence runs past the end
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return false;
    point = (point << 6) | (next & 0x3F);
  }
  // The minimum refuses a character spelled with more bytes than it needs: C0 80 decodes to 0,
  // below the 0x80 that two bytes must reach.
  if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
  pos += extra + 1;
  return true;
}

}  // namespace

bool IsSupportedCodePage(int code_page) { return HighHalfOf(code_page) != nullptr; }

std::string ToUtf8(int code_page, std::string_view bytes) {
  const auto* high = HighHalfOf(code_page);
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      AppendUtf8(out, high != nullptr ? (*high)[byte - 0x80] : byte);
    }
  }
  return out;
}

bool FromUtf8(int code_page, std::string_view utf8, std::string& out) {
  const auto* high = HighHalfOf(code_page);
  if (high == nullptr) return false;
  // The output is emptied only once the page is known; after a later failure it keeps the part
  // already converted.
  out.clear();
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t point = 0;
    if (!NextCodePoint(utf8, pos, point)) return false;
    if (point < 0x80) {
      out.push_back(static_cast<char>(point));
      continue;
    }
    bool found = false;
    // The first match wins, and its index plus 0x80 is the byte: index 0x69 gives 0xE9.
    for (std::size_t i = 0; i < high->size(); ++i) {
      if ((*high)[i] == point) {
        out.push_back(static_cast<char>(0x80 + i));
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace classement::paradox
