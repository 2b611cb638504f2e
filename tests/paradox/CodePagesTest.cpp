// Code page conversion: known characters of each page, the full round trip through the writer's
// encoder, and what cannot be encoded.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace classement::paradox
