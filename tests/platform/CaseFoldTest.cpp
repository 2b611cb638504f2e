// Which names count as the same name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/text/CaseFold.h"

namespace classement::platform_text {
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
    // Names of eight bytes and more, hashed a word at a time where they run in ASCII: a letter that
    // folds to fewer bytes shifts the rest of the name against its ASCII peer.
    {"ABCDEFGH\xe2\x84\xaa", "abcdefghk", true},
    {"\xe2\x84\xaa" "ABCDEFGHIJ", "kabcdefghij", true},
    {"C100406-ÉTÉ-LETTRE-DU-MÉDECIN.DOC", "c100406-été-lettre-du-médecin.doc", true},
    {"abcdefgh", "abcdefgi", false},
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

// A folder of letters named alike ("C100000.doc", "C100001.doc"...) must spread over a table's
// buckets: the high bits and the low bits of the hash both take nearly every value.
TEST(CaseFold, HashSpreadsNamesThatDifferInOneDigit) {
  std::set<std::size_t> hashes, low_bits, high_bits;
  for (int i = 0; i < 100000; ++i) {
    const std::size_t hash = FoldHash("C" + std::to_string(100000 + i) + ".doc");
    hashes.insert(hash);
    low_bits.insert(hash & 0xFFF);
    high_bits.insert(hash >> (8 * sizeof(std::size_t) - 12));
  }
  EXPECT_EQ(hashes.size(), 100000u);
  EXPECT_GT(low_bits.size(), 4000u);
  EXPECT_GT(high_bits.size(), 4000u);
}

}  // namespace
}  // namespace classement::platform_text
