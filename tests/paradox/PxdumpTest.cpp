// pxdump: CSV quoting, the dump of a real table, and the program's exit status on a damaged one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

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
  DumpTable(testing::RealTable("paradoxreader/PCLDATA/PCL.DB"), 1252, out);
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
  DumpTable(dir.File("N.DB"), 1252, out);
  const std::string text = out.str();
  EXPECT_NE(text.find("\nA,B\r\n,1\r\nx,\r\n"), std::string::npos) << text;
}

int RunPxdump(const std::string& arguments, const std::string& output) {
  const std::string command = std::string("\"") + PXDUMP_PATH + "\" " + arguments + " >\"" + output + "\" 2>&1";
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

}  // namespace
}  // namespace classement::paradox
