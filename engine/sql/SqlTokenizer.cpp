/*
 * Scans the query once from left to right, choosing the kind of token from its first character and
 * recording where it began. Each turn of the loop in Tokenize consumes at least one character or
 * throws, so the scan ends. Error positions count bytes from 1, while the offsets in the tokens
 * count from 0.
 */
#include "engine/sql/SqlTokenizer.h"

#include "platform/Errors.h"

namespace classement::db::sql {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void Refuse(const std::string& what, std::size_t offset) {
  throw EDatabaseError("Requête non valide : " + what + " (position " + std::to_string(offset + 1) + ")");
}

std::string Shown(char c) {
  // char may be signed, and a negative value would index kHex out of range; the first byte of a
  // UTF-8 é shows as 0xC3.
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte >= 0x7F) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return std::string("0x") + kHex[byte >> 4] + kHex[byte & 0xF];
  }
  return std::string("'") + c + "'";
}

}  // namespace

std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    if (IsLetter(c)) {
      while (i < sql.size() && (IsLetter(sql[i]) || IsDigit(sql[i]))) ++i;
      tokens.push_back({TokenKind::kIdentifier, std::string(sql.substr(start, i - start)), start});
    } else if (IsDigit(c)) {
      while (i < sql.size() && IsDigit(sql[i])) ++i;
      // The point joins the number only when a digit follows: 1.5 is one token, 1. is a number and
      // a symbol.
      if (i + 1 < sql.size() && sql[i] == '.' && IsDigit(sql[i + 1])) {
        ++i;
        while (i < sql.size() && IsDigit(sql[i])) ++i;
      }
      // Without this, 12abc would split into a number and an identifier.
      if (i < sql.size() && IsLetter(sql[i])) Refuse("nombre mal formé", start);
      tokens.push_back({TokenKind::kNumber, std::string(sql.substr(start, i - start)), start});
    } else if (c == '"' || c == '\'') {
      std::string text;
      ++i;
      for (;;) {
        if (i >= sql.size()) Refuse("chaîne non terminée", start);
        if (sql[i] == c) {
          // With a single quote as delimiter, 'l''eau' gives l'eau; a double quote inside it is
          // plain text.
          if (i + 1 < sql.size() && sql[i + 1] == c) {
            text += c;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += sql[i++];
      }
      tokens.push_back({TokenKind::kString, std::move(text), start});
    } else {
      static constexpr std::string_view kTwo[] = {"<>", "<=", ">=", "!="};
      bool matched = false;
      // Pairs are tried before single characters, or <= would be read as < and =.
      for (std::string_view two : kTwo) {
        if (sql.substr(i, 2) == two) {
          tokens.push_back({TokenKind::kSymbol, std::string(two), start});
          i += 2;
          matched = true;
          break;
        }
      }
      if (matched) continue;
      if (std::string_view("*,=;().+-/<>").find(c) == std::string_view::npos) {
        Refuse("caractère " + Shown(c) + " inattendu", start);
      }
      tokens.push_back({TokenKind::kSymbol, std::string(1, c), start});
      ++i;
    }
  }
  tokens.push_back({TokenKind::kEnd, {}, sql.size()});
  return tokens;
}

}  // namespace classement::db::sql
