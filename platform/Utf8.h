// Appending a code point to a UTF-8 text: every decoder of the program produces UTF-8 through it
// (the name folding, the settings and registry texts, the Paradox code pages, the ODBC wide texts).
#pragma once

#include <string>

namespace classement {

// Lone surrogates (which the folding uses to stand for invalid bytes) are encoded like any other
// code point of the Basic Multilingual Plane.
// `out` is a std::string or anything else that takes bytes through push_back(char).
template <typename Bytes>
void AppendUtf8(Bytes& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace classement
