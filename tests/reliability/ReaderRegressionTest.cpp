// Settings files and registry stores that fuzzing found the writers mishandling: a value written
// into them must read back, before and after the file is read again.
#include <gtest/gtest.h>

#include "platform/text/IniText.h"
#include "platform/text/RegText.h"

namespace classement::platform_text {
namespace {

// The bytes of a literal that holds zero bytes, without its final zero.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

struct IniCase {
  const char* name;
  std::string bytes;
  const char* section;
};

class DamagedIniTest : public ::testing::TestWithParam<IniCase> {};

TEST_P(DamagedIniTest, ValueWrittenReadsBack) {
  const IniCase& c = GetParam();
  const std::string edited = SetIniValue(c.bytes, c.section, "Server", "C:\\Base\\");
  EXPECT_EQ(FindIniValue(edited, c.section, "Server"), std::optional<std::string>("C:\\Base\\"));
  // The value that was last in the file reads as it did.
  EXPECT_EQ(FindIniValue(edited, "D", "K"), FindIniValue(c.bytes, "D", "K"));
  // What was there is kept byte for byte in front, but half a UTF-16 character at the end, which
  // becomes the replacement character it reads as.
  const bool half = c.bytes.starts_with("\xFF\xFE") && c.bytes.size() % 2 != 0;
  const std::string kept = half ? c.bytes.substr(0, c.bytes.size() - 1) + "\xFD\xFF" : c.bytes;
  EXPECT_EQ(edited.substr(0, kept.size()), kept);
}

// UTF-16 files whose last character lost its second byte.
INSTANTIATE_TEST_SUITE_P(
    Ini, DamagedIniTest,
    ::testing::Values(
        IniCase{"Utf16CutShortNewSection", Bytes("\xFF\xFE[\0A\0]\0\r\0\n\0K\0=\0Z"), "Database"},
        IniCase{"Utf16CutShortSameSection", Bytes("\xFF\xFE[\0D\0]\0\r\0\n\0K\0=\0Z"), "D"},
        // The last line ends in a lone carriage return, or two.
        IniCase{"LoneReturnAtTheEnd", "[D]\nK=v\r", "Database"},
        IniCase{"TwoReturnsAtTheEnd", "\xEF\xBB\xBF[D]\nK=v\r\r", "Database"},
        IniCase{"LoneReturnSameSection", "[D]\r\nK=v\r", "D"},
        // The half character would close the section's name if it were completed.
        IniCase{"Utf16HalfClosingBracket", Bytes("\xFF\xFE[\0D\0]"), "D"},
        IniCase{"Utf16Whole", Bytes("\xFF\xFE[\0D\0]\0\r\0\n\0K\0=\0Z\0"), "D"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A file without a signature is told ANSI or UTF-8 by its bytes. An edit that would make an ANSI
// file valid UTF-8 (by replacing its one byte that was not, or by writing ANSI bytes that happen to
// be UTF-8) must not change how the rest reads, nor the value written. The first file is the one
// the settings fuzzer found (99 bytes).
TEST(EncodingFlip, AnEditKeepsEveryValueAsItRead) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string value;
  };
  const Case cases[] = {
      {"FoundByTheFuzzer",
       Bytes("; c[DBKErver=SQVANE\r\n[Troubles]\r\nInitBDESettings=\"D\reo;\xEF\xBB\xBFs\xF2\x85\x85\x85\n[Database]\n"
             "  Server = \"\0Dat+\xC6\x87\x8B:\0\x00" "0"),
       "C:\\Quorvane\\Base\\"},
      // Windows-1252 "Ã©" is the UTF-8 of "é": written as ANSI into a plain ASCII file, the file
      // would read back as UTF-8.
      {"AnsiValueThatLooksLikeUtf8", "[Troubles]\r\nInitBDESettings=1\r\n[Database]\r\nServer=x\r\n", "D:\\\xC3\x83\xC2\xA9"},
      {"OnlyInvalidByteReplaced", "[Troubles]\r\nInitBDESettings=\xE9t\xE9\r\n[Database]\r\nServer=\xFF\r\n", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    if (c.name == std::string("FoundByTheFuzzer")) {
      ASSERT_EQ(c.bytes.size(), 99u);
    }
    const std::string edited = SetIniValue(c.bytes, "Database", "Server", c.value);
    EXPECT_EQ(FindIniValue(edited, "Database", "Server"), std::optional<std::string>(c.value)) << c.name;
    EXPECT_EQ(FindIniValue(edited, "Troubles", "InitBDESettings"), FindIniValue(c.bytes, "Troubles", "InitBDESettings"))
        << c.name;
  }
}

struct RegCase {
  const char* name;
  std::string bytes;
};

class DamagedRegTest : public ::testing::TestWithParam<RegCase> {};

constexpr const char* kKey = "\\SOFTWARE\\X";

TEST_P(DamagedRegTest, ValueWrittenReadsBackAfterReparse) {
  RegDocument document = RegDocument::Parse(GetParam().bytes);
  std::string before_bin;
  const auto bin_kind = document.Read(kKey, "Bin", before_bin);
  document.Write(kKey, "Path", "C:\\Q\\");
  const RegDocument again = RegDocument::Parse(document.Serialize());
  std::string text;
  ASSERT_EQ(again.Read(kKey, "Path", text), RegDocument::ValueKind::kText);
  EXPECT_EQ(text, "C:\\Q\\");
  std::string after_bin;
  EXPECT_EQ(again.Read(kKey, "Bin", after_bin), bin_kind);
}

INSTANTIATE_TEST_SUITE_P(
    Reg, DamagedRegTest,
    ::testing::Values(
        // The last line continues a value into the end of the file.
        RegCase{"ContinuationAtTheEnd",
                "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\r\n\"Bin\"=hex:01,\\"},
        RegCase{"ContinuationAtTheEndWithBlanks",
                "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\n\"A\"=\"a\"\n\"Bin\"=hex:01,02,\\  "},
        // The last line ends in a lone carriage return.
        RegCase{"LoneReturnAtTheEnd", "REGEDIT4\n@  =\r"},
        RegCase{"LoneReturnAfterAValue",
                "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\n\"Bin\"=hex:01\r"},
        RegCase{"ContinuationClosed",
                "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\r\n\"Bin\"=hex:01,\\\r\n  02\r\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace classement::platform_text
