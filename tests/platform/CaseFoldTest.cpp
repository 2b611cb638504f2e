// Which names count as the same name.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/CaseFold.h"

namespace classement::platform_linux {
namespace {

struct FoldCase {
  const char* a;
  const char* b;
  bool same;
};

const FoldCase kFoldCases[] = {
    {"Lettre.DOC", "lettre.doc", true},
    {"ÉTÉ", "été", true},            // Latin-1
    {"ÀÖØÞ", "àöøþ", true},
    {"×", "÷", false},               // the two Latin-1 signs between the letters are not a pair
    {"Ÿ", "ÿ", true},                // the one capital outside its block
    {"ŒĲĽŸŽ", "œĳľÿž", true},       // Latin Extended-A, even and odd pairs
    {"ſ", "S", true},                // long s folds to s
    {"ß", "ss", false},              // simple folding: one letter stays one letter
    {"ẞ", "ß", true},
    {"İ", "i", false},               // dotted capital I has no simple folding
    {"ı", "I", false},
    {"ΣΟΦΊΑ", "σοφία", true},        // Greek with tonos
    {"Σ", "ς", true},                // final sigma
    {"µ", "μ", true},                // micro sign and Greek mu
    {"ПРИВЕТ ЁЖ", "привет ёж", true},  // Cyrillic, including the 0400 row
    {"Ґ", "ґ", true},                // Cyrillic extended pairs
    {"Ա", "ա", true},                // Armenian
    {"Ạ", "ạ", true},                // Latin Extended Additional
    {"K", "k", true},                // kelvin sign
    {"Ａ", "ａ", true},              // full width
    {"é", "e\xcc\x81", false},       // not normalised, as on Windows
    {"a\xff", "A\xff", true},        // invalid bytes stand for themselves
    {"a\xff", "a\xfe", false},
    {"\xed\xb3\xbf", "\xff", false}, // an encoded surrogate is not the byte it would stand for
    {"\xc3", "\xc3\xa9", false},     // truncated sequence
    {"abc", "ab", false},
};

TEST(CaseFold, NamesMatchByUnicodeSimpleFolding) {
  for (const FoldCase& c : kFoldCases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(FoldEqual(c.a, c.b), c.same);
    EXPECT_EQ(FoldName(c.a) == FoldName(c.b), c.same);
    if (c.same) {
      EXPECT_EQ(FoldHash(c.a), FoldHash(c.b));
    }
  }
}

}  // namespace
}  // namespace classement::platform_linux
