// pxdump: CSV quoting, the dump of a real table, and the program's exit status on a damaged one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/paradox/testing/TableWriter.h"
#include "tests/paradox/TestSupport.h"
#include "tools/pxdump/TableDump.h"

namespace classement::paradox {
namespace {
using testing::ScratchDir;

TEST(CsvCell, QuotesOnlyWhatNeedsIt) {
  struct Case {
    const char* text;
    const char* cell;
  } cases[] = {
      {"plain", "plain"},           {"", ""},
      {"a,b", "\"a,b\""},           {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""}, {"cr\r", "\"cr\r\""},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}, {" padded ", " padded "},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvCell(c.text), c.cell) << c.text;
}

TEST(DumpTable, RealTableHeaderAndRows) {
  SKIP_WITHOUT_REALDATA();
  std::ostringstream out;
  UnreadableValues unreadable;
  DumpTable(testing::RealTable("paradoxreader/PCLDATA/PCL.DB"), 1252, out, unreadable);
  EXPECT_EQ(unreadable.count, 0u) << unreadable.first;
  const std::string text = out.str();
  EXPECT_NE(text.find("# version: 3.0 (3)\n"), std::string::npos) << text.substr(0, 800);
  EXPECT_NE(text.find("# block size: 1024\n"), std::string::npos);
  EXPECT_NE(text.find("# records: 161 (header: 161)\n"), std::string::npos);
  EXPECT_NE(text.find("# fields: Command Type A30; Command Sub-type A30; Function A40;"), std::string::npos);
  EXPECT_NE(text.find("\nCommand Type,Command Sub-type,Function,Parameter,Command,Notes,TJ,"), std::string::npos);
  // A value holding commas is quoted; empty values stay empty.
  EXPECT_NE(text.find("\r\nCursor Positioning,End-of-line Termination,Line Termination,"
                      "\"CR=CR, LF=CRLF,FF=CRFF\",Ec&k2G,,X,X,,X,X,X,X,X,X,"),
            std::string::npos) << text.substr(0, 1600);
  std::size_t rows = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++rows;
  EXPECT_EQ(rows, 162u);  // the names, then 161 rows
}

TEST(DumpTable, NullIsAnEmptyCell) {
  ScratchDir dir;
  {
    auto writer = TableWriter::Create(dir.File("N.DB"), {{"A", FieldType::kAlpha, 5}, {"B", FieldType::kLong, 0}});
    writer->AddRow({std::nullopt, "1"});
    writer->AddRow({"x", std::nullopt});
  }
  std::ostringstream out;
  UnreadableValues unreadable;
  DumpTable(dir.File("N.DB"), 1252, out, unreadable);
  EXPECT_EQ(unreadable.count, 0u) << unreadable.first;
  const std::string text = out.str();
  EXPECT_NE(text.find("\nA,B\r\n,1\r\nx,\r\n"), std::string::npos) << text;
}

// The program itself, run through a POSIX shell under timeout(1) and judged by its wait status:
// Linux only. Under Wine the same code is checked in process by DumpTable above.
#ifndef _WIN32
// Runs pxdump; its standard error goes to `errors` when given, else with its output.
int RunPxdump(const std::string& arguments, const std::string& output, const std::string& errors = "") {
  const std::string command = std::string("timeout 60 \"") + PXDUMP_PATH + "\" " + arguments + " >\"" + output +
                              "\" " + (errors.empty() ? std::string("2>&1") : "2>\"" + errors + "\"");
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PxdumpProgram, ExitStatusAndMessage) {
  ScratchDir dir;
  {
    auto writer = TableWriter::Create(dir.File("OK.DB"), {{"A", FieldType::kAlpha, 5}});
    writer->AddRow({"yes"});
  }
  EXPECT_EQ(RunPxdump("\"" + dir.File("OK.DB") + "\"", dir.File("ok.txt")), 0);
  EXPECT_NE(testing::Bytes(dir.File("ok.txt")).size(), 0u);

  auto bytes = testing::Bytes(dir.File("OK.DB"));
  bytes.resize(100);
  testing::WriteBytes(dir.File("BAD.DB"), bytes);
  EXPECT_EQ(RunPxdump("\"" + dir.File("BAD.DB") + "\"", dir.File("bad.txt")), 1);
  const auto message = testing::Bytes(dir.File("bad.txt"));
  const std::string text(message.begin(), message.end());
  EXPECT_NE(text.find("BAD.DB"), std::string::npos) << text;
  EXPECT_NE(text.find("tronqué"), std::string::npos) << text;

  EXPECT_EQ(RunPxdump("", dir.File("usage.txt")), 2);
  EXPECT_EQ(RunPxdump("\"" + dir.File("OK.DB") + "\" notanumber", dir.File("cp.txt")), 2);
}

std::string TextOf(const std::string& path) {
  const auto bytes = testing::Bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A table whose .MB is gone: every row is dumped, the memos kept in the record still read, the
// others marked, one warning counts them, and the status says the dump is incomplete.
TEST(PxdumpProgram, MissingMemoFileMarksTheValuesAndDumpsEveryRow) {
  ScratchDir dir;
  const std::string long_text(300, 'x');
  const std::vector<std::pair<std::string, std::optional<std::string>>> rows = {
      {"1", "court"}, {"2", long_text}, {"3", std::nullopt}, {"4", long_text + "y"}, {"5", "bref"}};
  {
    auto writer = TableWriter::Create(dir.File("MEMOS.DB"), {{"Id", FieldType::kLong, 0}, {"Note", FieldType::kMemo, 10}});
    for (const auto& [id, note] : rows) writer->AddRow({id, note});
  }
  ASSERT_TRUE(std::filesystem::exists(PathFromUtf8(dir.File("MEMOS.MB"))));
  EXPECT_EQ(RunPxdump("\"" + dir.File("MEMOS.DB") + "\"", dir.File("whole.csv"), dir.File("whole.err")), 0);
  EXPECT_EQ(TextOf(dir.File("whole.err")), "");
  std::filesystem::remove(PathFromUtf8(dir.File("MEMOS.MB")));

  EXPECT_EQ(RunPxdump("\"" + dir.File("MEMOS.DB") + "\"", dir.File("out.csv"), dir.File("out.err")), 3);
  const std::string whole = TextOf(dir.File("whole.csv"));
  const std::string text = TextOf(dir.File("out.csv"));
  std::string expected = whole.substr(0, whole.find("\nId,Note\r\n") + 1) + "Id,Note\r\n";
  std::size_t marked = 0;
  for (const auto& [id, note] : rows) {
    const bool in_memo_file = note && note->size() > 10;
    marked += in_memo_file;
    expected += id + "," + (in_memo_file ? std::string(kUnreadableCell) : note.value_or("")) + "\r\n";
  }
  EXPECT_EQ(text, expected);
  const std::string errors = TextOf(dir.File("out.err"));
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("avertissement : " + std::to_string(marked) + " valeurs illisibles"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("ligne 2, champ Note"), std::string::npos) << errors;
  EXPECT_NE(errors.find(".MB"), std::string::npos) << errors;
}

#endif  // _WIN32

}  // namespace
}  // namespace classement::paradox
