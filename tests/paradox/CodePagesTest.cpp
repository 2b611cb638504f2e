// Code page conversion: known characters of each page, the full round trip through the writer's
// encoder, and what cannot be encoded.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#ifdef _WIN32
#include "platform/windows/Win32.h"
#else
#include <iconv.h>
#endif

#include "engine/paradox/CodePages.h"

namespace classement::paradox {
namespace {

TEST(CodePages, KnownCharacters) {
  struct Case {
    int code_page;
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {1252, 0xE9, "\xC3\xA9"},      // é
      {1252, 0x80, "\xE2\x82\xAC"},  // €
      {1252, 0x81, "\xC2\x81"},      // undefined: kept as the C1 control
      {850, 0x82, "\xC3\xA9"},       // é
      {850, 0xD5, "\xC4\xB1"},       // dotless i
      {437, 0x82, "\xC3\xA9"},
      {437, 0xE1, "\xC3\x9F"},       // ß
      {852, 0xA5, "\xC4\x85"},       // ą
      {860, 0x84, "\xC3\xA3"},       // ã
      {863, 0x84, "\xC3\x82"},       // Â
      {865, 0x9B, "\xC3\xB8"},       // ø
      {866, 0x80, "\xD0\x90"},       // А
      {866, 0xEF, "\xD1\x8F"},       // я
      {1250, 0x8A, "\xC5\xA0"},      // Š
      {1251, 0xC0, "\xD0\x90"},      // А
      {1251, 0xFF, "\xD1\x8F"},      // я
      {1051, 0xEB, "\xC5\xA0"},      // HP Roman-8 Š
      {1051, 0xEF, "\xC3\xBF"},      // ÿ
  };
  for (const auto& c : cases) {
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(ToUtf8(c.code_page, "a" + byte), std::string("a") + c.utf8) << c.code_page << " " << int(c.byte);
    std::string back;
    ASSERT_TRUE(FromUtf8(c.code_page, c.utf8, back)) << c.code_page;
    EXPECT_EQ(back, byte);
  }
}

TEST(CodePages, EveryByteOfEveryPageRoundTrips) {
  for (int code_page : {437, 850, 852, 860, 863, 865, 866, 1250, 1251, 1252, 1051}) {
    ASSERT_TRUE(IsSupportedCodePage(code_page));
    std::string all;
    for (int b = 1; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      if (ToUtf8(code_page, byte) == "\xEF\xBF\xBD") continue;  // no character: cannot come back
      all += byte;
    }
    std::string back;
    ASSERT_TRUE(FromUtf8(code_page, ToUtf8(code_page, all), back)) << code_page;
    EXPECT_EQ(back, all) << code_page;
  }
  EXPECT_EQ(ToUtf8(1051, "\xFF"), "\xEF\xBF\xBD");  // a hole of HP Roman-8
  EXPECT_FALSE(IsSupportedCodePage(936));
  EXPECT_FALSE(IsSupportedCodePage(0));
}

TEST(CodePages, WhatCannotBeEncodedIsRefused) {
  std::string out;
  EXPECT_FALSE(FromUtf8(1252, "\xD0\x90", out));  // Cyrillic А in Western
  EXPECT_FALSE(FromUtf8(866, "\xC3\xA9", out));   // é in Cyrillic DOS
  EXPECT_FALSE(FromUtf8(1252, "\xC3", out));      // cut sequence
  EXPECT_FALSE(FromUtf8(1252, "\xC0\xA9", out));  // overlong
  EXPECT_FALSE(FromUtf8(1252, "\xED\xA0\x80", out));  // surrogate
  EXPECT_FALSE(FromUtf8(936, "abc", out));        // unknown page
  EXPECT_TRUE(FromUtf8(1252, "abc", out));
  EXPECT_EQ(out, "abc");
}

// Every high byte of every page against the system's own converter (iconv on Linux, the code pages
// of Windows there), which knows these pages from sources of its own: one wrong entry in a table
// shows here. A byte the converter refuses must be a hole of ours too, except the unassigned bytes
// of the Windows pages (1250 to 1252), which we keep as the C1 controls of the same number so that
// such text goes back byte for byte.
struct IconvPage {
  int code_page;
  const char* iconv_name;
};

void PrintTo(const IconvPage& c, std::ostream* os) { *os << c.iconv_name; }

// One page of the system's converter; Convert gives the UTF-8 of one byte, or nullopt when the
// converter has no character for it.
class SystemConverter {
 public:
  explicit SystemConverter(const IconvPage& page) : page_(page) {
#ifdef _WIN32
    open_ = IsValidCodePage(static_cast<UINT>(page.code_page)) != 0;
#else
    converter_ = iconv_open("UTF-8", page.iconv_name);
    open_ = converter_ != reinterpret_cast<iconv_t>(-1);
#endif
  }
  ~SystemConverter() {
#ifndef _WIN32
    if (open_) iconv_close(converter_);
#endif
  }
  SystemConverter(const SystemConverter&) = delete;
  SystemConverter& operator=(const SystemConverter&) = delete;

  bool Open() const { return open_; }

  std::optional<std::string> Convert(unsigned char byte) {
    char in[1] = {static_cast<char>(byte)};
#ifdef _WIN32
    wchar_t wide[4] = {};
    const int units = MultiByteToWideChar(static_cast<UINT>(page_.code_page), MB_ERR_INVALID_CHARS, in, 1, wide, 4);
    if (units <= 0) return std::nullopt;
    char out[16] = {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, units, out, sizeof out, nullptr, nullptr);
    if (length <= 0) return std::nullopt;
    return std::string(out, static_cast<std::size_t>(length));
#else
    char out[8] = {};
    char* in_at = in;
    char* out_at = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) return std::nullopt;
    return std::string(out, static_cast<std::size_t>(out_at - out));
#endif
  }

 private:
  IconvPage page_;
  bool open_ = false;
#ifndef _WIN32
  iconv_t converter_{};
#endif
};

class CodePageAgainstIconv : public ::testing::TestWithParam<IconvPage> {};

TEST_P(CodePageAgainstIconv, EveryHighByteReadsAlike) {
  const IconvPage& page = GetParam();
  SystemConverter converter(page);
  if (!converter.Open()) {
    GTEST_SKIP() << "the system's converter does not know " << page.iconv_name << ": code page " << page.code_page
                 << " is not checked here";
  }
  for (int b = 0x80; b < 0x100; ++b) {
    const std::optional<std::string> theirs = converter.Convert(static_cast<unsigned char>(b));
    const std::string ours = ToUtf8(page.code_page, std::string(1, static_cast<char>(b)));
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", b);
    if (theirs) {
      EXPECT_EQ(ours, *theirs) << page.iconv_name << " byte " << hex;
    } else if (page.code_page >= 1250 && page.code_page <= 1252) {
      EXPECT_EQ(ours, std::string("\xC2") + static_cast<char>(b)) << "byte " << hex << " kept as its C1 control";
    } else {
      EXPECT_EQ(ours, "\xEF\xBF\xBD") << page.iconv_name << " has no character for byte " << hex;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CodePageAgainstIconv,
    ::testing::Values(IconvPage{437, "CP437"}, IconvPage{850, "CP850"}, IconvPage{852, "CP852"},
                      IconvPage{860, "CP860"}, IconvPage{863, "CP863"}, IconvPage{865, "CP865"},
                      IconvPage{866, "CP866"}, IconvPage{1250, "CP1250"}, IconvPage{1251, "CP1251"},
                      IconvPage{1252, "CP1252"}, IconvPage{1051, "HP-ROMAN8"}),
    [](const ::testing::TestParamInfo<IconvPage>& row) { return "Cp" + std::to_string(row.param.code_page); });

}  // namespace
}  // namespace classement::paradox
