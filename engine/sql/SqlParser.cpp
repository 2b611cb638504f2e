/*
 * Turns a query text into a SelectStatement by recursive descent, looking at one token at a time.
 * ParseSelect builds a Parser, whose constructor tokenizes the whole text, so a bad character is
 * reported before any error of grammar. Statement then walks the clauses in order and hands names
 * and conditions to helpers that share tokens_ and position_. There is no backtracking: the first
 * token that does not fit throws, and the partly filled statement is lost.
 */
#include "engine/sql/SqlParser.h"

#include <array>
#include <charconv>

#include "engine/sql/SqlTokenizer.h"
#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement::db::sql {
namespace {

// Words of SQL that our engine knows but does not run; met where a name or a clause is expected
// they are named in the refusal rather than taken for a column or a table.
constexpr std::array<std::string_view, 32> kUnsupportedWords = {
    "ALL",    "AS",     "ASC",   "BETWEEN", "BY",     "CROSS",  "DELETE", "DESC",
    "DISTINCT", "DROP", "EXISTS", "FULL",   "GROUP",  "HAVING", "IN",     "INNER",
    "INSERT", "INTO",   "IS",    "JOIN",    "LEFT",   "LIKE",   "LIMIT",  "NOT",
    "NULL",   "ON",     "OR",    "ORDER",   "OUTER",  "RIGHT",  "UNION",  "UPDATE"};
// Words of the grammar itself, barred as names so that a missing column is noticed: SELECT FROM t
// fails at FROM instead of reading FROM as a column.
constexpr std::array<std::string_view, 4> kOwnWords = {"SELECT", "FROM", "WHERE", "AND"};

// Only the token is put in upper case, so word must be given in capitals. A quoted 'select' is a
// string token and does not match.
bool IsWord(const Token& token, std::string_view word) {
  return token.kind == TokenKind::kIdentifier && AsciiUpperCase(token.text) == word;
}

class Parser {
 public:
  explicit Parser(std::string_view sql) : tokens_(Tokenize(sql)) {}

  SelectStatement Statement() {
    SelectStatement statement;
    if (!IsWord(Peek(), "SELECT")) {
      if (Peek().kind == TokenKind::kEnd) Refuse("requête vide", Peek());
      Refuse("seule l'instruction SELECT est prise en charge, pas '" + Peek().text + "'", Peek());
    }
    Advance();
    if (Peek().kind == TokenKind::kSymbol && Peek().text == "*") {
      Advance();
      statement.all_columns = true;
    } else {
      statement.columns.push_back(Name("une colonne"));
      // A comma commits to another name, so a trailing one (SELECT a, FROM t) is refused at FROM.
      while (Peek().kind == TokenKind::kSymbol && Peek().text == ",") {
        Advance();
        statement.columns.push_back(Name("une colonne"));
      }
    }
    Expect("FROM");
    statement.table = Name("un nom de table");
    if (IsWord(Peek(), "WHERE")) {
      Advance();
      statement.where.push_back(ParseCondition());
      // Another word, such as OR or ORDER, ends the loop and is left for the end-of-query check,
      // which names it in the refusal.
      while (IsWord(Peek(), "AND")) {
        Advance();
        statement.where.push_back(ParseCondition());
      }
    }
    if (Peek().kind == TokenKind::kSymbol && Peek().text == ";") Advance();
    if (Peek().kind != TokenKind::kEnd) Unexpected("la fin de la requête");
    return statement;
  }

 private:
  const Token& Peek() const { return tokens_[position_]; }
  // Stays on the closing kEnd token, so Peek has a valid token however often this is called.
  void Advance() {
    if (tokens_[position_].kind != TokenKind::kEnd) ++position_;
  }

  [[noreturn]] static void Refuse(const std::string& what, const Token& at) {
    throw EDatabaseError("Requête non prise en charge : " + what + " (position " + std::to_string(at.offset + 1) + ")");
  }

  // Names what stands where `expected` should be, unsupported SQL words by name.
  [[noreturn]] void Unexpected(const std::string& expected) const {
    const Token& token = Peek();
    if (token.kind == TokenKind::kEnd) Refuse(expected + " attendu(e) avant la fin", token);
    if (token.kind == TokenKind::kIdentifier) {
      const std::string upper = AsciiUpperCase(token.text);
      for (std::string_view word : kUnsupportedWords) {
        if (upper == word) Refuse(upper + " n'est pas pris en charge", token);
      }
    }
    if (token.kind == TokenKind::kSymbol && token.text == "*") Refuse("'*' n'est permis que seul après SELECT", token);
    const std::string shown = token.kind == TokenKind::kString ? "la chaîne \"" + token.text + "\"" : "'" + token.text + "'";
    Refuse(expected + " attendu(e) au lieu de " + shown, token);
  }

  void Expect(std::string_view word) {
    if (!IsWord(Peek(), word)) Unexpected(std::string(word));
    Advance();
  }

  std::string Name(const std::string& what) {
    const Token& token = Peek();
    if (token.kind != TokenKind::kIdentifier) Unexpected(what);
    const std::string upper = AsciiUpperCase(token.text);
    for (std::string_view word : kOwnWords) {
      if (upper == word) Unexpected(what);
    }
    for (std::string_view word : kUnsupportedWords) {
      if (upper == word) Unexpected(what);
    }
    std::string name = token.text;
    Advance();
    // A qualified name (table.column, owner.table) would need joins or schemas we do not have.
    if (Peek().kind == TokenKind::kSymbol && Peek().text == ".") Refuse("les noms qualifiés ne sont pas pris en charge", Peek());
    // The name has been consumed by now: COUNT(*) is first read as a column COUNT, then refused at
    // the parenthesis.
    if (Peek().kind == TokenKind::kSymbol && Peek().text == "(") Refuse("les fonctions ne sont pas prises en charge", Peek());
    return name;
  }

  Condition ParseCondition() {
    Condition condition;
    condition.column = Name("une colonne");
    const Token& op = Peek();
    if (op.kind != TokenKind::kSymbol || op.text != "=") {
      // Another symbol is named as an operator (a < 3), while a semicolon, a word or the end goes
      // to Unexpected, so a LIKE 'x' is refused for LIKE.
      if (op.kind == TokenKind::kSymbol && op.text != ";") Refuse("l'opérateur '" + op.text + "' n'est pas pris en charge", op);
      Unexpected("'='");
    }
    Advance();
    condition.value = ParseConstant();
    // Catches a = 1 + 2 after the 1. Words and the end pass through, since what may follow a
    // condition is for Statement to judge.
    if (Peek().kind == TokenKind::kSymbol && Peek().text != ";") {
      Refuse("les expressions ne sont pas prises en charge ('" + Peek().text + "')", Peek());
    }
    return condition;
  }

  Constant ParseConstant() {
    Constant constant;
    bool negative = false;
    if (Peek().kind == TokenKind::kSymbol && Peek().text == "-") {
      negative = true;
      Advance();
      if (Peek().kind != TokenKind::kNumber) Unexpected("un nombre");
    }
    const Token& token = Peek();
    if (token.kind == TokenKind::kString) {
      constant.text = token.text;
    } else if (token.kind == TokenKind::kNumber) {
      constant.is_number = true;
      constant.text = (negative ? "-" : "") + token.text;
      const char* first = constant.text.data();
      // The sign is part of the text converted, so -2.50 keeps the text "-2.50" and gives the
      // number -2.5. A run of digits too long for a double fails here as out of range.
      const auto [end, error] = std::from_chars(first, first + constant.text.size(), constant.number);
      if (error != std::errc() || end != first + constant.text.size()) Refuse("nombre hors limites", token);
    } else if (token.kind == TokenKind::kIdentifier) {
      // Keeps a = NULL from being reported as a comparison with a column called NULL.
      bool own_or_unsupported = false;
      const std::string upper = AsciiUpperCase(token.text);
      for (std::string_view word : kUnsupportedWords) own_or_unsupported = own_or_unsupported || upper == word;
      if (own_or_unsupported) Unexpected("une constante");
      Refuse("la comparaison avec une colonne ('" + token.text + "') n'est pas prise en charge", token);
    } else {
      Unexpected("une constante");
    }
    Advance();
    return constant;
  }

  std::vector<Token> tokens_;
  std::size_t position_ = 0;
};

}  // namespace

SelectStatement ParseSelect(std::string_view sql) { return Parser(sql).Statement(); }

}  // namespace classement::db::sql
