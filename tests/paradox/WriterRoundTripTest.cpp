// The test writer against our reader: what goes in comes out, across block sizes and versions,
// and what a table cannot hold is refused without leaving half a row behind.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/paradox/ParadoxTable.h"
#include "engine/paradox/testing/ProductTables.h"
#include "engine/paradox/testing/TableWriter.h"
#include "tests/paradox/TestSupport.h"

namespace classement::paradox {
namespace {
using testing::ReadAll;
using testing::Rows;
using testing::ScratchDir;

// Column order is part of the contract: SampleRow fills its cells by position and Expected
// overwrites position 0, so a column added or moved here must be followed in both.
std::vector<ColumnDef> AllTypes() {
  return {{"Id", FieldType::kAutoInc, 0},      {"Nom", FieldType::kAlpha, 30},
          {"Petit", FieldType::kShort, 0},     {"Grand", FieldType::kLong, 0},
          {"Montant", FieldType::kNumber, 0},  {"Prix", FieldType::kCurrency, 0},
          {"Le", FieldType::kDate, 0},         {"Fait", FieldType::kLogical, 0}};
}

// Row i of a table of AllTypes(): varied values, NULLs in a pattern, accents.
std::vector<Cell> SampleRow(int i) {
  // Cells are written in the very form the reader returns, since the tests compare text with text.
  // Row 3 starts as NULL, "Lettre n°3 été", "-3", "299993", "3.25", "-3.5", "2024-02-04", "True".
  // The day is i % 29 + 1, from 01 to 29, all of them real dates because 2024 is a leap year.
  std::vector<Cell> row = {std::nullopt,
                           "Lettre n\xC2\xB0" + std::to_string(i) + " \xC3\xA9t\xC3\xA9",
                           std::to_string(i % 2 ? -i : i),
                           std::to_string(100000 * i - 7),
                           std::to_string(i) + ".25",
                           "-" + std::to_string(i) + ".5",
                           "2024-02-" + std::string(i % 29 + 1 < 10 ? "0" : "") + std::to_string(i % 29 + 1),
                           i % 2 ? "True" : "False"};
  // The column is 1 + i % 6, so it stays within 1 to 6 and never touches the autoincrement or the
  // logical column. Row 3 loses column 4, row 10 column 5, row 17 column 6, row 24 column 1.
  if (i % 7 == 3) row[1 + i % 6] = std::nullopt;  // one NULL in some rows, in a moving column
  // Both patterns can meet in one row: row 24 has 24 % 7 = 3 and 24 % 5 = 4, so columns 1, 2, 3
  // and 6 are all NULL.
  if (i % 5 == 4) row[2] = row[3] = row[6] = std::nullopt;
  return row;
}

// Built from SampleRow itself, so the two cannot drift apart. A NULL becomes empty text, which is
// how the reader shows it; these comparisons therefore cannot tell NULL from an empty string.
std::vector<std::string> Expected(int i) {
  const auto row = SampleRow(i);
  std::vector<std::string> text;
  for (std::size_t c = 0; c < row.size(); ++c) text.push_back(row[c] ? *row[c] : "");
  // Holds only when rows are added in order from 0 with the first cell NULL: row 0 then gets 1,
  // row 249 gets 250.
  text[0] = std::to_string(i + 1);  // autoincrement
  return text;
}

// The parameter is the block size in KiB, the unit of WriterOptions::block_size_kib; the reader
// reports bytes.
class WriterBlockSizeTest : public ::testing::TestWithParam<int> {};

TEST_P(WriterBlockSizeTest, EveryValueComesBack) {
  ScratchDir dir;
  const std::string path = dir.File("ALLTYPES.DB");
  const int rows = 250;  // several blocks at every size but the largest
  {
    WriterOptions options;
    options.block_size_kib = GetParam();
    auto writer = TableWriter::Create(path, AllTypes(), options);
    for (int i = 0; i < rows; ++i) writer->AddRow(SampleRow(i));
    writer->Finish();
  }
  // The default page, 850, differs on purpose from the 1252 the table declares: the checks below
  // show that the page in the header wins over the default.
  auto table = ParadoxTable::Open(path, 850);
  EXPECT_EQ(table->Info().version_text, "7.x");
  EXPECT_EQ(table->Info().code_page, 1252);
  EXPECT_EQ(table->Info().effective_code_page, 1252);
  EXPECT_EQ(table->Info().block_size, GetParam() * 1024);
  EXPECT_FALSE(table->Info().keyed);
  EXPECT_EQ(table->Info().header_record_count, static_cast<std::uint32_t>(rows));
  // Counting must not move the reading position, since ReadAll further down still expects all the
  // rows from the same table object.
  EXPECT_EQ(table->CountRecords(), static_cast<std::uint64_t>(rows));
  const auto columns = AllTypes();
  // An ASSERT, not an EXPECT: the loop below indexes Fields() by the expected count and would run
  // past the end of a shorter list.
  ASSERT_EQ(table->Fields().size(), columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    EXPECT_EQ(table->Fields()[c].name, columns[c].name);
    EXPECT_EQ(table->Fields()[c].type, columns[c].type);
  }
  const Rows read = ReadAll(*table);
  ASSERT_EQ(read.size(), static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) EXPECT_EQ(read[i], Expected(i)) << "row " << i;
}

// The generator gives each size a readable name, such as BlocksOf4KiB, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Sizes, WriterBlockSizeTest, ::testing::Values(1, 2, 4, 8, 16, 32),
    [](const ::testing::TestParamInfo<int>& row) { return "BlocksOf" + std::to_string(row.param) + "KiB"; });

// Memos of every length the writer places differently: in the record's leader alone, in blocks of
// packed blobs (more than one block of them), and in blocks of their own spanning one or several
// 4 KiB blocks. Each reads back whole, the bytes at both ends of a blob included.
std::string Memo(std::size_t length, int seed) {
  std::string text;
  // 7 and 26 share no factor, so the letters run through the whole alphabet before repeating, and
  // the seed shifts the start so that neighbouring rows differ. Memo(3, 14) is first "ovc", then
  // "<v>" once its ends are marked.
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
  if (length >= 2) {
    text.front() = '<';
    text.back() = '>';
  }
  return text;
}

TEST(Writer, MemosComeBackFromTheRecordPackedBlocksAndBlocksOfTheirOwn) {
  ScratchDir dir;
  const std::string path = dir.File("MEMOS.DB");
  // Lengths sit on both sides of each limit: 10 and 11 around the 10-byte leader declared below,
  // 2048 and 2049 around the largest packed memo.
  const std::size_t lengths[] = {0, 1, 10, 11, 16, 17, 100, 1000, 2048, 2049, 4087, 4088, 10000, 3, 2000, 2000, 2000};
  {
    auto writer = TableWriter::Create(path, {{"Id", FieldType::kLong, 0}, {"Texte", FieldType::kMemo, 10}});
    int id = 0;
    // Braces evaluate their elements from left to right, so Memo sees the id already incremented.
    // Length 0 is stored as NULL and reads back as the empty text that Memo(0, id) gives.
    for (std::size_t length : lengths) writer->AddRow({std::to_string(++id), length == 0 ? Cell() : Memo(length, id)});
    for (int i = 0; i < 70; ++i) writer->AddRow({std::to_string(++id), Memo(40, id)});  // more than 64 a block
    writer->Finish();
  }
  const Rows read = ReadAll(path);
  ASSERT_EQ(read.size(), std::size(lengths) + 70);
  for (std::size_t i = 0; i < read.size(); ++i) {
    const std::size_t length = i < std::size(lengths) ? lengths[i] : 40;
    // Ids start at 1, so row i was written with seed i + 1.
    EXPECT_EQ(read[i][1], Memo(length, static_cast<int>(i) + 1)) << "memo of " << length << " bytes, row " << i;
  }

  // The .MB holds both kinds of blocks, so that both ways of reading were taken above.
  std::ifstream mb(PathFromUtf8(dir.File("MEMOS.MB")), std::ios::binary);
  ASSERT_TRUE(mb.good());
  const std::string blocks((std::istreambuf_iterator<char>(mb)), {});
  ASSERT_EQ(blocks.size() % 4096, 0u);
  int single = 0, packed = 0;
  // The first 4096 bytes are skipped, then the first byte of each block tells its kind. The later
  // blocks of the 10000-byte memo begin with its text, whose letters and marks are never 2 or 3,
  // so it counts once.
  for (std::size_t at = 4096; at < blocks.size(); at += 4096) {
    if (blocks[at] == 2) ++single;
    if (blocks[at] == 3) ++packed;
  }
  EXPECT_EQ(single, 4) << "2049, 4087, 4088 and 10000 bytes";
  // The packed memos of 1000, 2048 and three times 2000 bytes come to 9048, more than two blocks
  // of 4096 can hold.
  EXPECT_GE(packed, 3);
}

TEST(Writer, OlderVersionAndOtherCodePage) {
  ScratchDir dir;
  const std::string path = dir.File("cyr.db");
  WriterOptions options;
  options.version_byte = 9;
  options.code_page = 866;
  {
    // Only alpha and short columns here: this version byte does not allow the long or logical
    // types. The Cyrillic column name goes through page 866 just as the values do.
    auto writer = TableWriter::Create(path, {{"\xD0\x98\xD0\xBC\xD1\x8F", FieldType::kAlpha, 20},
                                             {"N", FieldType::kShort, 0}}, options);
    writer->AddRow({"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "7"});  // Привет
    writer->AddRow({std::nullopt, std::nullopt});
  }  // the destructor finishes the table
  // Again a default page unlike the table's own, so Cyrillic text can only come back right if 866
  // is taken from the header.
  auto table = ParadoxTable::Open(path, 1252);
  EXPECT_EQ(table->Info().version_text, "4.x");
  EXPECT_EQ(table->Info().code_page, 866);
  EXPECT_EQ(table->Fields()[0].name, "\xD0\x98\xD0\xBC\xD1\x8F");
  EXPECT_EQ(ReadAll(*table), (Rows{{"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "7"}, {"", ""}}));
}

TEST(Writer, AutoIncrementFollowsTheLargestGivenValue) {
  ScratchDir dir;
  const std::string path = dir.File("AUTO.DB");
  {
    auto writer = TableWriter::Create(path, {{"Id", FieldType::kAutoInc, 0}, {"X", FieldType::kAlpha, 3}});
    writer->AddRow({std::nullopt, "a"});
    writer->AddRow({"10", "b"});
    writer->AddRow({std::nullopt, "c"});
    // A given value below the largest so far is kept but does not pull the counter back: after 11,
    // the 5 is stored and the next NULL gets 12.
    writer->AddRow({"5", "d"});
    writer->AddRow({std::nullopt, "e"});
    writer->Finish();
  }
  EXPECT_EQ(ReadAll(path), (Rows{{"1", "a"}, {"10", "b"}, {"11", "c"}, {"5", "d"}, {"12", "e"}}));
}

TEST(Writer, ValuesThatCannotBeStoredAreRefusedAndLeaveNoTrace) {
  struct Case {
    ColumnDef column;
    const char* value;
  } cases[] = {
      {{"A", FieldType::kAlpha, 3}, "abcd"},                 // too long
      {{"A", FieldType::kAlpha, 3}, "\xC3\xA9t\xC3\xA9!"},   // 4 bytes once encoded
      {{"A", FieldType::kAlpha, 9}, "\xD0\x90"},             // not in 1252
      {{"A", FieldType::kAlpha, 9}, "\xC3"},                 // not UTF-8
      {{"S", FieldType::kShort, 0}, "40000"},
      {{"S", FieldType::kShort, 0}, "-32768"},               // stored as zero bytes: NULL
      {{"I", FieldType::kLong, 0}, "12a"},
      {{"I", FieldType::kLong, 0}, ""},
      {{"I", FieldType::kLong, 0}, "-2147483648"},
      {{"N", FieldType::kNumber, 0}, "1,5"},
      {{"N", FieldType::kNumber, 0}, "nan"},
      {{"D", FieldType::kDate, 0}, "2021-02-30"},
      {{"D", FieldType::kDate, 0}, "21-01-01"},
      {{"L", FieldType::kLogical, 0}, "yes"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const std::string path = dir.File("BAD.DB");
    {
      // The second column marks which row was stored, so a refused row that left anything behind
      // would show up as "bad" or as an extra row.
      auto writer = TableWriter::Create(path, {c.column, {"Mark", FieldType::kAlpha, 5}});
      EXPECT_THROW(writer->AddRow({c.value, "bad"}), WriterError) << c.column.name << " " << c.value;
      // One cell for two columns is refused as well, whatever the cell holds.
      EXPECT_THROW(writer->AddRow({c.value}), WriterError) << "cell count";
      // The same writer must stay usable after both refusals. NULL is accepted in each of these
      // column types, unlike the empty string in the long column above.
      writer->AddRow({std::nullopt, "good"});
      writer->Finish();
      EXPECT_EQ(writer->RowsWritten(), 1u);
    }
    EXPECT_EQ(ReadAll(path), (Rows{{"", "good"}})) << c.column.name << " " << c.value;
  }
}

TEST(Writer, ColumnListsThatParadoxCannotHoldAreRefused) {
  // Each list is refused when the table is created, before any row. The version matters too: long
  // and logical columns fail at 9, and 11 fails even with a short column, which 9 accepts.
  struct Case {
    std::vector<ColumnDef> columns;
    int version_byte;
  } cases[] = {
      {{}, 12},
      {{{"A", FieldType::kAlpha, 0}}, 12},
      {{{"A", FieldType::kAlpha, 256}}, 12},
      {{{"A", FieldType::kMemo, 0}}, 12},
      {{{"A", FieldType::kMemo, 241}}, 12},
      {{{"A", FieldType::kBinary, 20}}, 12},
      {{{"Nom", FieldType::kLong, 0}, {"NOM", FieldType::kLong, 0}}, 12},
      {{{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", FieldType::kLong, 0}}, 12},
      {{{"", FieldType::kLong, 0}}, 12},
      {{{"L", FieldType::kLogical, 0}}, 9},
      {{{"I", FieldType::kLong, 0}}, 9},
      {{{"I", FieldType::kShort, 0}}, 11},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriterOptions options;
    options.version_byte = c.version_byte;
    EXPECT_THROW(TableWriter::Create(dir.File("X.DB"), c.columns, options), WriterError)
        << c.columns.size() << " columns, version " << c.version_byte;
  }
  ScratchDir dir;
  WriterOptions unknown_page;
  // The column is a valid one, so the code page alone causes the refusal.
  unknown_page.code_page = 936;
  EXPECT_THROW(TableWriter::Create(dir.File("X.DB"), {{"A", FieldType::kShort, 0}}, unknown_page), WriterError);
}

TEST(Writer, BlockNumbersCannotOverflow) {
  // One 1018-byte record per 1 KiB block: 65535 blocks is the most a table can number.
  ScratchDir dir;
  const std::string path = dir.File("WIDE.DB");
  // The widths add up to 255 + 255 + 255 + 253 = 1018, leaving 6 bytes of the 1024, too few for a
  // second record.
  const std::vector<ColumnDef> columns = {{"A", FieldType::kAlpha, 255}, {"B", FieldType::kAlpha, 255},
                                           {"C", FieldType::kAlpha, 255}, {"D", FieldType::kAlpha, 253}};
  WriterOptions options;
  options.block_size_kib = 1;
  auto writer = TableWriter::Create(path, columns, options);
  for (int i = 0; i < 65535; ++i) writer->AddRow({"x", std::nullopt, std::nullopt, std::to_string(i)});
  // The refusal comes from AddRow itself, and the rows already added must still make a readable
  // table after Finish.
  EXPECT_THROW(writer->AddRow({"x", std::nullopt, std::nullopt, "last"}), WriterError);
  writer->Finish();
  // The writer is still alive here, so Finish alone must have put everything in the file.
  auto table = ParadoxTable::Open(path, 1252);
  EXPECT_EQ(table->CountRecords(), 65535u);
}

TEST(ProductTables, MarkersVersionAndLetters) {
  ScratchDir dir;
  const std::string folder = dir.Path().string();
  WriteMarkerTables(folder);
  for (const auto& name : MarkerTableNames()) {
    auto table = ParadoxTable::Open(dir.File(name), 1252);
    EXPECT_EQ(table->CountRecords(), 0u) << name;
    EXPECT_FALSE(table->Next()) << name;
  }
  WriteVersionTable(folder, {{"DATABASE", 430}, {"CLIENT", 512}});
  EXPECT_EQ(ReadAll(dir.File("VERSION.DB")), (Rows{{"DATABASE", "430"}, {"CLIENT", "512"}}));

  {
    auto letters = TableWriter::Create(dir.File("LETTERS.DB"), LettersColumns());
    letters->AddRow({std::nullopt, "17", "Courrier \xC3\xA0 M. Dupr\xC3\xA9.doc", "2024-05-02", "Compte rendu",
                     "3", "True"});
    // A name of 255 letters fills the field to its declared size, and must come back uncut.
    letters->AddRow({std::nullopt, "18", std::string(255, 'n'), std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt});
    letters->Finish();
  }
  auto table = ParadoxTable::Open(dir.File("LETTERS.DB"), 1252);
  const auto& fields = table->Fields();
  EXPECT_EQ(fields[kLettersIdColumn].name, "LETTERS_ID");
  EXPECT_EQ(fields[kPatientsIdColumn].name, "Patients_ID");
  EXPECT_EQ(fields[kFileNameColumn].name, "FileName");
  EXPECT_EQ(fields[kFileNameColumn].size, 255);
  const Rows rows = ReadAll(*table);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][kLettersIdColumn], "1");
  EXPECT_EQ(rows[0][kFileNameColumn], "Courrier \xC3\xA0 M. Dupr\xC3\xA9.doc");
  EXPECT_EQ(rows[1][kLettersIdColumn], "2");
  EXPECT_EQ(rows[1][kPatientsIdColumn], "18");
  EXPECT_EQ(rows[1][kFileNameColumn], std::string(255, 'n'));
}

}  // namespace
}  // namespace classement::paradox
