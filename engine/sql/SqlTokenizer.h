// Splits a query text into tokens for our small SQL.
//
// Identifiers: a letter or "_" then letters, digits or "_" (compared without regard to case by the
// parser). Strings: text between double quotes or between single quotes; the quote doubled inside
// stands for itself. Numbers: digits with an optional fraction after ".". Symbols: * , = ; ( ) . +
// - / < > <> <= >= != (the parser decides which it supports). Blanks, tabs and line ends separate
// tokens. Anything else (an unterminated string, a character outside these) throws EDatabaseError
// naming it and its position.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace classement::db::sql {

enum class TokenKind { kIdentifier, kString, kNumber, kSymbol, kEnd };

struct Token {
  TokenKind kind;
  std::string text;     // the string's content without quotes; the identifier or symbol as written
  std::size_t offset;   // byte position in the query text, from 0
};

// The tokens, always ending with one kEnd token.
std::vector<Token> Tokenize(std::string_view sql);

}  // namespace classement::db::sql
