// Reads every sample table shipped with the project's shared data: header facts against the
// catalogue that came with the files, then values that exercise each type, code page and blob
// layout. Skips when the shared data is absent.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/paradox/ParadoxTable.h"
#include "tests/paradox/TestSupport.h"
#include "tests/support/CaseName.h"

namespace classement::paradox {
namespace {
using testing::ReadAll;
using testing::RealTable;
using testing::Rows;

struct HeaderCase {
  const char* file;
  const char* version;
  bool keyed;
  int block_size;
  std::uint64_t records;
  int code_page;
  const char* fields;  // as the catalogue writes them: type letter and size, space-separated
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.file; }

std::string FieldList(const ParadoxTable& table) {
  std::string list;
  for (const auto& field : table.Fields()) {
    if (!list.empty()) list += ' ';
    list += static_cast<char>(field.type) + std::to_string(field.size);
  }
  return list;
}

class RealHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(RealHeaderTest, HeaderFactsAndEveryRowMatchTheCatalogue) {
  SKIP_WITHOUT_REALDATA();
  const HeaderCase& c = GetParam();
  auto table = ParadoxTable::Open(RealTable(c.file), 1252);
  const TableInfo& info = table->Info();
  EXPECT_EQ(info.version_text, c.version);
  EXPECT_EQ(info.keyed, c.keyed);
  EXPECT_EQ(info.block_size, c.block_size);
  EXPECT_EQ(info.code_page, c.code_page);
  EXPECT_EQ(info.header_record_count, c.records);
  const std::string fields = FieldList(*table);
  EXPECT_EQ(fields.substr(0, std::string(c.fields).size()), c.fields);
  EXPECT_EQ(table->CountRecords(), c.records);
  std::uint64_t rows = 0;
  while (table->Next()) {
    ++rows;
    for (std::size_t i = 0; i < table->Fields().size(); ++i) {
      if (table->IsNull(i)) {
        EXPECT_EQ(table->Text(i), "") << "row " << rows << " field " << i;
      } else if (table->Fields()[i].type == FieldType::kAlpha) {
        EXPECT_NE(table->Text(i), "") << "row " << rows << " field " << i;
      }
    }
  }
  EXPECT_EQ(rows, c.records);
  EXPECT_FALSE(table->Next()) << "the end stays the end";
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, RealHeaderTest,
    ::testing::Values(
        HeaderCase{"paradoxdriver/fields/date35.db", "3.5", false, 2048, 3, 0, "D4"},
        HeaderCase{"paradoxdriver/fields/date4.db", "4.x", false, 2048, 3, 850, "D4"},
        HeaderCase{"paradoxdriver/db/ROMAN8.db", "4.x", false, 2048, 1, 0, "A20"},
        HeaderCase{"paradoxdriver/joins/joina.db", "4.x", false, 2048, 3, 1252, "S2"},
        HeaderCase{"paradoxdriver/fields/date5.db", "5.x", false, 2048, 3, 850, "D4 T4"},
        HeaderCase{"paradoxdriver/fields/bcd.db", "5.x", false, 2048, 3, 850, "#2 #0 #32"},
        HeaderCase{"paradoxdriver/fields/bytes.db", "5.x", false, 2048, 1, 850, "Y255"},
        HeaderCase{"paradoxdriver/fields/logical.db", "5.x", false, 2048, 4, 1252, "L1"},
        HeaderCase{"paradoxdriver/fields/long.db", "5.x", true, 2048, 3, 850, "+4 I4"},
        HeaderCase{"paradoxdriver/fields/memo.db", "5.x", true, 2048, 2, 850, "+4 M250"},
        HeaderCase{"paradoxdriver/fields/fmemo.db", "5.x", true, 2048, 2, 850, "+4 F10"},
        HeaderCase{"paradoxdriver/fields/graphic240.db", "5.x", true, 2048, 1, 850, "+4 G250"},
        HeaderCase{"paradoxdriver/fields/timestamp.db", "5.x", false, 2048, 2, 850, "@8"},
        HeaderCase{"paradoxdriver/fields/time.db", "5.x", false, 2048, 3, 1252, "T4"},
        HeaderCase{"paradoxdriver/db/DECIMAL.DB", "7.x", false, 2048, 9, 1252, "N8"},
        HeaderCase{"paradoxdriver/db/CUSTOMER.DB", "7.x", true, 2048, 20, 1252, "+4 A51 A50 A100 A30 A15 A20 A10 M110 D4"},
        HeaderCase{"paradoxdriver/geog/tblsttes.DB", "7.x", true, 16384, 58, 437, "A2 A50 A30 A14 A255 D4 S2 S2 S2 I4 I4 I4 I4"},
        HeaderCase{"paradoxdriver/geog/County.DB", "7.x", true, 16384, 3218, 437, "I4 A25 A2 A5"},
        HeaderCase{"paradoxdriver/joins/fk1.db", "5.x", true, 2048, 0, 850, "+4 I4"},
        HeaderCase{"paradoxdriver/db/NOTE1251.DB", "7.x", true, 2048, 2, 936, "+4 M60"},
        HeaderCase{"rparadox/TypSammlung.DB", "7.x", true, 2048, 5, 1252, "A30 N8 $8 S2 I4 #6 D4 T4 @8 M11 L1 +4 B10 Y255"},
        HeaderCase{"rparadox/empty.db", "7.x", false, 2048, 0, 1252, "I4 A30 A30 A20 A20 M20 G11"},
        HeaderCase{"rparadox/of.db", "3.5", false, 2048, 2197, 0, "A10 A7 A10 A50 D4 N8 N8 A30 A1 A20 A2 A20 A21 A9 A7 A30 A30 A7 A3"},
        HeaderCase{"rparadox/of_cp866.db", "4.x", false, 2048, 2197, 866, "A10 A7 A10 A50 D4 N8 N8 A30 A1 A20 A2 A20 A21 A9 A7 A30 A30 A7 A3"},
        HeaderCase{"paradoxreader/PCLDATA/PCL.DB", "3.0", false, 1024, 161, 0, "A30 A30 A40 A30 A15 A40 A1 A1 A1 A1 A1 A1 A1 A1 A1 A5 S2"}),
    [](const auto& row) { return ::classement::testing::CaseName(row.param.file); });

// A value that a given row holds, found by field name.
struct ValueCase {
  const char* file;
  int default_code_page;
  std::size_t row;
  const char* field;
  const char* expected;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.file << " row " << c.row << " " << c.field;
}

class RealValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(RealValueTest, ValueReadsAsExpected) {
  SKIP_WITHOUT_REALDATA();
  const ValueCase& c = GetParam();
  auto table = ParadoxTable::Open(RealTable(c.file), c.default_code_page);
  const auto& fields = table->Fields();
  const auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& f) { return f.name == c.field; });
  ASSERT_NE(it, fields.end()) << "no field " << c.field;
  const auto index = static_cast<std::size_t>(it - fields.begin());
  for (std::size_t i = 0; i <= c.row; ++i) ASSERT_TRUE(table->Next()) << "row " << i;
  EXPECT_EQ(table->Text(index), c.expected);
  EXPECT_EQ(table->IsNull(index), std::string(c.expected).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RealValueTest,
    ::testing::Values(
        // alpha, autoincrement, date, memo kept in the record
        ValueCase{"paradoxdriver/db/CUSTOMER.DB", 1252, 0, "FirstName", "Luke"},
        ValueCase{"paradoxdriver/db/CUSTOMER.DB", 1252, 0, "CustNo", "1"},
        ValueCase{"paradoxdriver/db/CUSTOMER.DB", 1252, 1, "DateEntered", "1996-02-16"},
        ValueCase{"paradoxdriver/db/CUSTOMER.DB", 1252, 0, "Comments", "Small comment (less 100 symbols)"},
        // code page 1252 in values and field names
        ValueCase{"rparadox/TypSammlung.DB", 1252, 2, "Alpha", "F\xC3\xBCnfter Datensatz"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 0, "W\xC3\xA4hrung", "40"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 2, "Memo", "Dies ist eine Memo im 'F\xC3\xBCnften Datensat'"},
        // numbers, negative values, NULLs of every fixed type
        ValueCase{"rparadox/TypSammlung.DB", 1252, 4, "Numerisch", "-40"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 4, "Integer kurz", "-40"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 4, "Integer lang", "-40"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 4, "BCD", "-40"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 2, "BCD", "13.123457"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 2, "W\xC3\xA4hrung", "13.002"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 2, "Numerisch", "1.34"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 3, "Numerisch", "0"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 1, "W\xC3\xA4hrung", ""},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 1, "Integer kurz", ""},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 1, "BCD", ""},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 1, "Datum", ""},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 1, "Logisch", "False"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 4, "Logisch", "True"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 4, "Datum", "1999-09-09"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 4, "Zeit", "11:11:11"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 4, "Datum/Zeit", "2003-06-10 11:11:11"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 0, "Datum/Zeit", "1970-01-01 11:00:00"},
        // a date before year 1 and the timestamp beside it agree on the calendar
        ValueCase{"rparadox/TypSammlung.DB", 1252, 2, "Datum", "-0001-12-31"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 2, "Datum/Zeit", "-0001-12-31 01:00:00"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 2, "Zeit", "01:10:12"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 2, "Z\xC3\xA4hler", "5"},
        ValueCase{"rparadox/TypSammlung.DB", 1252, 0, "Bin\xC3\xA4r", ""},
        ValueCase{"paradoxdriver/fields/long.db", 1252, 1, "LONG", "2"},
        ValueCase{"paradoxdriver/fields/long.db", 1252, 2, "LONG", ""},
        ValueCase{"paradoxdriver/fields/time.db", 1252, 0, "Time", "01:00:01"},
        ValueCase{"paradoxdriver/fields/time.db", 1252, 1, "Time", ""},
        ValueCase{"paradoxdriver/fields/timestamp.db", 1252, 0, "Timestamp", ""},
        ValueCase{"paradoxdriver/fields/timestamp.db", 1252, 1, "Timestamp", "2020-02-01 01:00:01"},
        ValueCase{"paradoxdriver/fields/date5.db", 1252, 2, "TIME", "09:25:25"},
        ValueCase{"paradoxdriver/fields/date35.db", 1252, 1, "DATE", "2018-02-01"},
        ValueCase{"paradoxdriver/fields/logical.db", 1252, 1, "BOOL", "False"},
        ValueCase{"paradoxdriver/fields/bcd.db", 1252, 0, "A", "1.23"},
        ValueCase{"paradoxdriver/fields/bcd.db", 1252, 1, "A", "-1.23"},
        ValueCase{"paradoxdriver/fields/bcd.db", 1252, 1, "B", "-1"},
        ValueCase{"paradoxdriver/fields/bcd.db", 1252, 1, "C", "-0.123"},
        ValueCase{"paradoxdriver/fields/bcd.db", 1252, 2, "A", "0"},
        ValueCase{"paradoxdriver/fields/bcd.db", 1252, 2, "B", ""},
        ValueCase{"paradoxdriver/fields/bcd.db", 1252, 2, "C", "0.9999"},
        ValueCase{"paradoxdriver/db/DECIMAL.DB", 1252, 6, "DECIMAL", "200.36"},
        ValueCase{"paradoxdriver/db/DECIMAL.DB", 1252, 8, "DECIMAL", "-1.387"},
        ValueCase{"paradoxdriver/joins/joina.db", 1252, 2, "ID", "3"},
        // code page 437 with French accents
        ValueCase{"paradoxreader/MEMBRE.DB", 1252, 0, "Nom", "LEMAITRE"},
        ValueCase{"paradoxreader/MEMBRE.DB", 1252, 0, "Nature", "Adh\xC3\xA9rent"},
        ValueCase{"paradoxreader/MEMBRE.DB", 1252, 0, "Famille", "Profession lib\xC3\xA9rale"},
        // Cyrillic in 866: named by the header, or given as the default when the header names none
        ValueCase{"rparadox/of_cp866.db", 1252, 0, "\xD0\x9D\xD0\xB0\xD0\xB8\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xB5",
                  "\xD0\x90\xD0\x9F-\xD0\xA2 \xD0\xA3\xD0\x97\xD0\xA2-\xD0\x9F\xD0\x95\xD0\xA0\xD0\x95\xD0\x9D\xD0\x9E\xD0\xA1\xD0\x9D\xD0\x9E\xD0\x99"},
        ValueCase{"rparadox/of.db", 866, 0, "\xD0\x9D\xD0\xB0\xD0\xB8\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xB5",
                  "\xD0\x90\xD0\x9F-\xD0\xA2 \xD0\xA3\xD0\x97\xD0\xA2-\xD0\x9F\xD0\x95\xD0\xA0\xD0\x95\xD0\x9D\xD0\x9E\xD0\xA1\xD0\x9D\xD0\x9E\xD0\x99"},
        // the header names 936, unknown here: the default decides
        ValueCase{"paradoxdriver/db/NOTE1251.DB", 1251, 1, "Note",
                  "\xD0\xA3\xD0\xB4\xD0\xB8\xD0\xB2\xD0\xB8\xD1\x82\xD0\xB5\xD0\xBB\xD1\x8C\xD0\xBD\xD0\xBE\xD0\xB5 "
                  "\xD1\x83\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD1\x81\xD1\x82\xD0\xB2\xD0\xBE USB-"
                  "\xD1\x84\xD0\xBB\xD0\xB5\xD1\x88\xD0\xBA\xD0\xB8 Kingston DataTraveler"},
        // HP Roman-8, which no header names: given as the default (1051)
        ValueCase{"paradoxdriver/db/ROMAN8.db", 1051, 0, "A", "\xC5\xA0\xC2\xBD\xC6\x92\xC2\xB6"}),
    [](const auto& row) { return ::classement::testing::CaseNameAt(row.index, std::string(row.param.file) + " " + row.param.field); });

TEST(RealTables, CodePageChoiceIsReported) {
  SKIP_WITHOUT_REALDATA();
  struct Case {
    const char* file;
    int default_code_page;
    int expected_effective;
  } cases[] = {
      {"paradoxdriver/db/NOTE1251.DB", 1251, 1251},  // 936 unknown: the default
      {"rparadox/of_cp866.db", 1251, 866},            // a known header page wins
      {"rparadox/of.db", 866, 866},                   // 3.x names none
      {"paradoxdriver/db/ROMAN8.db", 850, 850},       // 0 names none
  };
  for (const auto& c : cases) {
    auto table = ParadoxTable::Open(RealTable(c.file), c.default_code_page);
    EXPECT_EQ(table->Info().effective_code_page, c.expected_effective) << c.file;
  }
}

TEST(RealTables, TableWithoutCodePageReadsLikeItsCopyThatNamesOne) {
  SKIP_WITHOUT_REALDATA();
  const Rows from_default = ReadAll(RealTable("rparadox/of.db"), 866);
  const Rows from_header = ReadAll(RealTable("rparadox/of_cp866.db"), 1252);
  ASSERT_EQ(from_default.size(), 2197u);
  EXPECT_EQ(from_default, from_header);
  EXPECT_NE(ReadAll(RealTable("rparadox/of.db"), 1252), from_header);
}

TEST(RealTables, UnknownCodePageWithUnknownDefaultIsRefused) {
  SKIP_WITHOUT_REALDATA();
  EXPECT_THROW(ParadoxTable::Open(RealTable("paradoxdriver/db/NOTE1251.DB"), 936), ParadoxError);
  EXPECT_NO_THROW(ParadoxTable::Open(RealTable("paradoxdriver/db/CUSTOMER.DB"), 936));
}

TEST(RealTables, MemoStoredInItsOwnMbBlockIsReadWhole) {
  SKIP_WITHOUT_REALDATA();
  const Rows rows = ReadAll(RealTable("paradoxdriver/db/CUSTOMER.DB"));
  const std::string& memo = rows.at(3).at(8);
  EXPECT_EQ(memo.size(), 56864u);
  EXPECT_EQ(memo.substr(0, 27), " The PARADOX File Structure");
  // Packed blobs of the same .MB (slots 63, 62 and 60): their lengths as the references give them.
  EXPECT_EQ(rows.at(1).at(8).size(), 518u);
  EXPECT_EQ(rows.at(2).at(8).size(), 318u);
  EXPECT_EQ(rows.at(4).at(8).size(), 426u);
  EXPECT_EQ(rows.at(2).at(8).substr(0, 22), "mvn versions:set -Dgen");
}

TEST(RealTables, GraphicLosesItsPrefixAndKeepsItsLength) {
  SKIP_WITHOUT_REALDATA();
  const Rows rows = ReadAll(RealTable("paradoxdriver/fields/graphic240.db"));
  const std::string& image = rows.at(0).at(1);
  EXPECT_EQ(image.size(), 2u * 20078u);
  EXPECT_EQ(image.substr(0, 12), "424d6e4e0000");  // "BM" and the bitmap's own size, 0x4E6E
}

TEST(RealTables, BytesFieldIsHex) {
  SKIP_WITHOUT_REALDATA();
  const Rows rows = ReadAll(RealTable("paradoxdriver/fields/bytes.db"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].size(), 510u);
  EXPECT_EQ(rows[0][0].substr(0, 14), "31003200330000");
}

TEST(RealTables, EmptyTablesHaveNoRows) {
  SKIP_WITHOUT_REALDATA();
  for (const char* file : {"paradoxdriver/joins/fk1.db", "rparadox/empty.db"}) {
    auto table = ParadoxTable::Open(RealTable(file), 1252);
    EXPECT_EQ(table->CountRecords(), 0u) << file;
    EXPECT_FALSE(table->Next()) << file;
    EXPECT_THROW(table->IsNull(0), ParadoxError) << "no current row in " << file;
  }
}

TEST(RealTables, PasswordProtectedTablesAreRefusedByName) {
  SKIP_WITHOUT_REALDATA();
  for (const char* file : {"paradoxdriver/encrypt/encrypted.db", "paradoxdriver/encrypt/encrypted35.db"}) {
    try {
      ParadoxTable::Open(RealTable(file), 1252);
      ADD_FAILURE() << file << " opened";
    } catch (const ParadoxError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("mot de passe"), std::string::npos) << message;
      EXPECT_NE(message.find(RealTable(file)), std::string::npos) << message;
    }
  }
}

TEST(RealTables, BlobWithoutItsMbFileIsAnErrorNotAValue) {
  SKIP_WITHOUT_REALDATA();
  // This table refers to an .MB that did not come with it.
  auto table = ParadoxTable::Open(RealTable("paradoxreader/MEMBRE.DB"), 1252);
  std::size_t blob_errors = 0;
  while (table->Next()) {
    for (std::size_t i = 0; i < table->Fields().size(); ++i) {
      const FieldType type = table->Fields()[i].type;
      const bool blob = type == FieldType::kMemo || type == FieldType::kGraphic ||
                        type == FieldType::kFormattedMemo || type == FieldType::kBinary || type == FieldType::kOle;
      if (!blob || table->IsNull(i)) continue;
      try {
        const std::string text = table->Text(i);
        // Short memos live in the record and need no .MB.
        EXPECT_LE(text.size(), static_cast<std::size_t>(table->Fields()[i].size)) << text;
      } catch (const ParadoxError& error) {
        EXPECT_NE(std::string(error.what()).find(".MB"), std::string::npos);
        ++blob_errors;
      }
    }
  }
  EXPECT_GT(blob_errors, 0u);
}

TEST(RealTables, MbIsFoundWhateverItsLetterCase) {
  SKIP_WITHOUT_REALDATA();
  // memo.db sits beside memo.mb, CUSTOMER.DB beside CUSTOMER.MB; copy one pair with other cases.
  testing::ScratchDir dir;
  std::filesystem::copy_file(PathFromUtf8(RealTable("paradoxdriver/fields/memo.db")), PathFromUtf8(dir.File("Memo.DB")));
  std::filesystem::copy_file(PathFromUtf8(RealTable("paradoxdriver/fields/memo.mb")), PathFromUtf8(dir.File("mEMO.Mb")));
  const Rows rows = ReadAll(dir.File("Memo.DB"));
  EXPECT_EQ(rows, ReadAll(RealTable("paradoxdriver/fields/memo.db")));
  EXPECT_GT(rows.at(0).at(1).size(), 240u);
}

}  // namespace
}  // namespace classement::paradox
