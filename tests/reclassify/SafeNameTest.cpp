/*
 * Checks the rules that decide whether a database value may be used as a folder or file name. A
 * table of names goes through both the folder and the file check, since the two differ on a final
 * dot. A second table covers the functions that give the reason for a refusal, where a null
 * pointer means the name is accepted. Both tables hold the limits on either side of a rule, so a
 * change to one rule shows up as a named case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reclassify/SafeName.h"
#include "tests/support/CaseName.h"

namespace classement {
namespace {

// Two verdicts for one name, because a name such as "12." is refused for a folder and accepted for
// a file.
struct NameCase {
  std::string name;
  bool folder_ok;
  bool file_ok;
};

class SafeNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeNameTest, AcceptsOnlyNamesThatStayInTheirFolder) {
  EXPECT_EQ(IsSafeFolderName(GetParam().name), GetParam().folder_ok) << GetParam().name;
  EXPECT_EQ(IsSafeFileName(GetParam().name), GetParam().file_ok) << GetParam().name;
}

// The length limit lies between 255 and 256 bytes. COM1 is refused but COM0 and COM10 are not, and
// a superscript digit (C2 B9) counts as a device number. "nul .txt" shows that a blank before the
// extension does not hide a device. The name with a zero byte is built with its length, or it
// would end at "a".
INSTANTIATE_TEST_SUITE_P(
    Names, SafeNameTest,
    ::testing::Values(
        // Ordinary names.
        NameCase{"12", true, true}, NameCase{"report.doc", true, true},
        NameCase{"a..b", true, true}, NameCase{" lead", true, true},
        NameCase{"Dupont Jean", true, true}, NameCase{"été.doc", true, true},
        NameCase{"CONSOLE", true, true}, NameCase{"COM10", true, true},
        NameCase{"COM0", true, true}, NameCase{"NULL.doc", true, true},
        NameCase{std::string(255, 'a'), true, true},
        // A final dot: a file without extension, but not a folder name Windows would keep.
        NameCase{"report.", false, true}, NameCase{"12.", false, true},
        NameCase{"report..", false, false}, NameCase{"report .", false, false},
        // Empty, long, only dots or blanks, trailing blank.
        NameCase{"", false, false}, NameCase{std::string(256, 'a'), false, false},
        NameCase{".", false, false}, NameCase{"..", false, false}, NameCase{"...", false, false},
        NameCase{"   ", false, false}, NameCase{". .", false, false},
        NameCase{"12 ", false, false}, NameCase{"report.doc ", false, false},
        // Separators, drives, reserved characters, control characters.
        NameCase{"..\\x", false, false}, NameCase{"a\\b", false, false},
        NameCase{"a/b", false, false}, NameCase{"../x", false, false},
        NameCase{"C:", false, false}, NameCase{"C:x", false, false}, NameCase{"a:b", false, false},
        NameCase{"\\\\srv\\share", false, false}, NameCase{"a*b", false, false},
        NameCase{"a?b", false, false}, NameCase{"a<b", false, false}, NameCase{"a>b", false, false},
        NameCase{"a|b", false, false}, NameCase{"a\"b", false, false},
        NameCase{"a\tb", false, false}, NameCase{"a\nb", false, false},
        NameCase{std::string("a\0b", 3), false, false}, NameCase{"a\x7f" "b", false, false},
        // Devices, in any case, with or without an extension.
        NameCase{"CON", false, false}, NameCase{"con", false, false}, NameCase{"Nul.doc", false, false},
        NameCase{"nul .txt", false, false}, NameCase{"PRN", false, false},
        NameCase{"aux.h", false, false}, NameCase{"COM1", false, false},
        NameCase{"com9.doc", false, false}, NameCase{"LPT1", false, false},
        NameCase{"lpt5.x", false, false}, NameCase{"COM\xC2\xB9", false, false},
        NameCase{"CONIN$", false, false}, NameCase{"conout$.x", false, false}),
    [](const auto& row) { return ::classement::testing::CaseNameAt(row.index, row.param.name); });

// The reason given for a refused name is the rule it breaks; a safe name has none.
TEST(SafeNameReason, NamesTheRuleBroken) {
  // A null reason stands for an accepted name, so the table also checks that a safe name gets no
  // reason.
  struct ReasonCase {
    std::string name;
    const char* folder_reason;  // nullptr: safe
    const char* file_reason;
  };
  // Where a name breaks several rules, the table fixes which one is told: "..\x" gives the
  // forbidden character, not its dots, and ".." gives the dots-only reason, not the final dot.
  // "report.." gets a different reason as a folder than as a file.
  const std::vector<ReasonCase> cases = {
      {"12", nullptr, nullptr},
      {"", "nom vide", "nom vide"},
      {std::string(256, 'a'), "nom de plus de 255 octets", "nom de plus de 255 octets"},
      {"a\tb", "caractère de contrôle", "caractère de contrôle"},
      {"..\\x", "caractère interdit (\\ / : < > \" | ? *)", "caractère interdit (\\ / : < > \" | ? *)"},
      {"..", "nom fait seulement de points et d'espaces", "nom fait seulement de points et d'espaces"},
      {"12 ", "espace à la fin", "espace à la fin"},
      {"com1.doc", "nom de périphérique de Windows", "nom de périphérique de Windows"},
      {"report.", "point à la fin", nullptr},
      {"report..", "point à la fin", "points ou espace avant le point final"},
      {"report .", "point à la fin", "points ou espace avant le point final"},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.name);
    const char* folder = UnsafeFolderNameReason(c.name);
    const char* file = UnsafeFileNameReason(c.name);
    // Null becomes a marker text first, because a std::string cannot be built from a null pointer.
    // The std::string on the left also makes this compare contents rather than addresses.
    EXPECT_EQ(folder == nullptr ? std::string("(sûr)") : folder, c.folder_reason == nullptr ? "(sûr)" : c.folder_reason);
    EXPECT_EQ(file == nullptr ? std::string("(sûr)") : file, c.file_reason == nullptr ? "(sûr)" : c.file_reason);
  }
}

}  // namespace
}  // namespace classement
