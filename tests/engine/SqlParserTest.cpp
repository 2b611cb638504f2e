/*
 * Checks which SELECT statements the parser takes and how it words its refusal of the rest.
 * Accepted text goes through ParseSelect, and Describe flattens the resulting statement into one
 * line, so a whole parse is compared as a single string. Refused text has to raise EDatabaseError
 * with both the French wording for the unsupported construct and a position. The last test calls
 * Tokenize directly to pin how positions are counted.
 */
#include "engine/sql/SqlParser.h"

#include <gtest/gtest.h>

#include "engine/sql/SqlTokenizer.h"
#include "platform/Errors.h"

namespace classement::db::sql {
namespace {

// Writes a numeric constant behind # and a string constant behind a single opening quote, so n =
// 430 gives "n=#430" while a quoted 430 would give "n='430". The quote is not closed, which leaves
// an empty string as "s='".
std::string Describe(const SelectStatement& s) {
  std::string text = s.all_columns ? "*" : "";
  // Runs even when all_columns is set, so a column left beside the star would show in the text and
  // fail the comparison.
  for (std::size_t i = 0; i < s.columns.size(); ++i) text += (i ? "," : "") + s.columns[i];
  text += " FROM " + s.table;
  for (const Condition& c : s.where) {
    text += " | " + c.column + "=" + (c.value.is_number ? "#" : "'") + c.value.text;
  }
  return text;
}

TEST(SqlParser, AcceptedStatements) {
  struct Case {
    const char* sql;
    const char* parsed;
  };
  // Keywords match in any case while names keep theirs, a doubled quote inside a string becomes
  // one, and the other kind of quote needs no doubling.
  const Case cases[] = {
      {"SELECT VERSION FROM VERSION WHERE MODULE = \"DATABASE\"", "VERSION FROM VERSION | MODULE='DATABASE"},
      {"SELECT * FROM LETTERS", "* FROM LETTERS"},
      {"select * from letters;", "* FROM letters"},
      {"  Select\n*\r\nFrom\tLetters  ;  ", "* FROM Letters"},
      {"SELECT a, b ,c FROM t", "a,b,c FROM t"},
      {"SELECT a FROM t WHERE b = 'it''s' AND c = \"say \"\"hi\"\"\"", "a FROM t | b='it's | c='say \"hi\""},
      {"SELECT a FROM t WHERE n = 430 AND m = -1.5 AND k=0", "a FROM t | n=#430 | m=#-1.5 | k=#0"},
      {"SELECT a FROM t WHERE s = ''", "a FROM t | s='"},
      {"SELECT a FROM t WHERE s = \"don't\"", "a FROM t | s='don't"},
      {"SELECT Patients_ID, FileName FROM LETTERS", "Patients_ID,FileName FROM LETTERS"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(ParseSelect(c.sql)), c.parsed) << c.sql;
}

// Describe shows only the constant's text, so the converted double is checked here.
TEST(SqlParser, ANumberConstantKeepsItsValue) {
  const SelectStatement s = ParseSelect("SELECT a FROM t WHERE n = -12.25");
  // Stops the test before where[0] is read from an empty list.
  ASSERT_EQ(s.where.size(), 1u);
  EXPECT_TRUE(s.where[0].value.is_number);
  EXPECT_DOUBLE_EQ(s.where[0].value.number, -12.25);
}

TEST(SqlParser, RefusedStatementsSayWhatIsNotSupported) {
  struct Case {
    const char* sql;
    const char* message_part;
  };
  // An empty text and a lone semicolon fail differently: the first is reported as an empty
  // request, the second as a missing SELECT. 1e999 is refused because it exceeds the range of a
  // double.
  const Case cases[] = {
      {"", "requête vide"},
      {"   ;", "SELECT"},
      {"DELETE FROM LETTERS", "seule l'instruction SELECT"},
      {"UPDATE LETTERS SET a = 1", "seule l'instruction SELECT"},
      {"SELECT DISTINCT a FROM t", "DISTINCT n'est pas pris en charge"},
      {"SELECT a FROM t WHERE a = 1 OR b = 2", "OR n'est pas pris en charge"},
      {"SELECT a FROM t ORDER BY a", "ORDER n'est pas pris en charge"},
      {"SELECT a FROM t JOIN u ON t.a = u.a", "JOIN n'est pas pris en charge"},
      {"SELECT a FROM t, u", "la fin de la requête attendu"},
      {"SELECT a FROM t WHERE a < 5", "l'opérateur '<'"},
      {"SELECT a FROM t WHERE a <> 5", "l'opérateur '<>'"},
      {"SELECT a FROM t WHERE a LIKE 'x%'", "LIKE n'est pas pris en charge"},
      {"SELECT a FROM t WHERE a IS NULL", "IS n'est pas pris en charge"},
      {"SELECT a FROM t WHERE a = b", "la comparaison avec une colonne ('b')"},
      {"SELECT a FROM t WHERE a = 1 + 2", "les expressions"},
      {"SELECT a FROM t WHERE a = NULL", "NULL n'est pas pris en charge"},
      {"SELECT a FROM t WHERE a = ", "une constante attendu(e) avant la fin"},
      {"SELECT a FROM t WHERE", "une colonne attendu(e)"},
      {"SELECT COUNT(*) FROM t", "les fonctions"},
      {"SELECT t.a FROM t", "les noms qualifiés"},
      {"SELECT a FROM dbo.t", "les noms qualifiés"},
      {"SELECT a, * FROM t", "'*' n'est permis que seul"},
      {"SELECT FROM t", "une colonne attendu(e)"},
      {"SELECT a FROM", "un nom de table attendu(e) avant la fin"},
      {"SELECT a FROM \"letters.db\"", "un nom de table attendu(e) au lieu de la chaîne"},
      {"SELECT a t", "FROM attendu(e)"},
      {"SELECT a FROM t; SELECT b FROM u", "la fin de la requête"},
      {"SELECT a FROM t WHERE a = 'open", "chaîne non terminée"},
      {"SELECT a FROM t WHERE a = 12abc", "nombre mal formé"},
      {"SELECT [a] FROM t", "caractère '['"},
      {"SELECT a FROM t -- comment", "au lieu de '-'"},
      {"SELECT a FROM t WHERE a = 1e999", "nombre mal formé"},
      {"SELECT \xC3\xA9t\xC3\xA9 FROM t", "caractère 0xC3"},
      {"SELECT a FROM t WHERE a = - 'x'", "un nombre attendu"},
  };
  for (const Case& c : cases) {
    try {
      (void)ParseSelect(c.sql);
      // Records the failure without leaving the loop, so the remaining statements are still tried.
      ADD_FAILURE() << "accepted: " << c.sql;
    } catch (const EDatabaseError& e) {
      // Looks for a fragment only, so the wording around it may change without breaking the case.
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << c.sql << " -> " << e.what();
      EXPECT_NE(std::string(e.what()).find("(position "), std::string::npos) << e.what();
    }
  }
}

TEST(SqlTokenizer, PositionsCountFromOneInMessages) {
  try {
    (void)Tokenize("SELECT @");
    // Reached only if Tokenize accepts the text.
    FAIL();
  } catch (const EDatabaseError& e) {
    // SELECT fills positions 1 to 6 and the space is 7, so the @ is 8; counting from zero would
    // give 7.
    EXPECT_NE(std::string(e.what()).find("position 8"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace classement::db::sql
