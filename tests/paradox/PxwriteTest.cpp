// pxwrite's pieces: CSV rows (quoting, NULL against empty text, errors) and the column list.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/pxwrite/ColumnList.h"
#include "tools/pxwrite/CsvRows.h"

namespace classement::paradox {
namespace {

using Row = std::vector<std::optional<std::string>>;

std::vector<Row> Parse(const std::string& text) {
  std::istringstream in(text);
  CsvRows rows(in);
  std::vector<Row> all;
  Row row;
  while (rows.Next(row)) all.push_back(row);
  return all;
}

TEST(CsvRows, CellsRowsAndNulls) {
  struct Case {
    const char* text;
    std::vector<Row> rows;
  } cases[] = {
      {"a,b\n", {{"a", "b"}}},
      {"a,b", {{"a", "b"}}},                                  // no final line break
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {",x,\n", {{std::nullopt, "x", std::nullopt}}},         // empty: NULL
      {"\"\",x\n", {{"", "x"}}},                              // quoted empty: empty text
      {"\"a,b\",\"say \"\"hi\"\"\"\n", {{"a,b", "say \"hi\""}}},
      {"\"two\nlines\",z\n", {{"two\nlines", "z"}}},
      {"\"q\"\r\nnext\n", {{"q"}, {"next"}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.rows) << c.text;
}

TEST(CsvRows, MalformedQuotingIsAnError) {
  for (const char* text : {"\"open,a\n", "\"closed\"x,a\n", "a,\"b\nc\n"}) {
    EXPECT_THROW(Parse(text), CsvError) << text;
  }
}

TEST(ColumnList, Parses) {
  const auto columns = ParseColumnList("LETTERS_ID:+,Patients_ID:I,FileName:A255,Le:D,Ok:L,Prix:$,Nb:S,X:N");
  ASSERT_EQ(columns.size(), 8u);
  EXPECT_EQ(columns[0].type, FieldType::kAutoInc);
  EXPECT_EQ(columns[1].name, "Patients_ID");
  EXPECT_EQ(columns[1].type, FieldType::kLong);
  EXPECT_EQ(columns[2].type, FieldType::kAlpha);
  EXPECT_EQ(columns[2].size, 255);
  EXPECT_EQ(columns[5].type, FieldType::kCurrency);
  EXPECT_EQ(ParseColumnList("A:b:A5")[0].name, "A:b");  // the last colon separates the type
}

TEST(ColumnList, RefusesWhatItCannotRead) {
  for (const char* text : {"", "A", ":I", "A:", "A:Q", "A:A", "A:Ax", "A:I4", "A:I,", "A:M20"}) {
    EXPECT_THROW(ParseColumnList(text), WriterError) << text;
  }
}

}  // namespace
}  // namespace classement::paradox
