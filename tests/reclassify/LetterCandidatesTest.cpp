/*
 * Checks which file names are tried for a stored letter name, and in what order. Each row of the
 * table pairs a stored name with its full list, and one parameterized test compares the two.
 */
#include <gtest/gtest.h>

#include "reclassify/LetterCandidates.h"
#include "tests/support/CaseName.h"

namespace classement {
namespace {

struct CandidateCase {
  const char* stored;
  // Compared element by element, so a missing, extra or misplaced name fails the case.
  std::vector<std::string> expected;
};

class LetterCandidatesTest : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(LetterCandidatesTest, TriesTheStoredNameThenItsDerivedNames) {
  EXPECT_EQ(LetterCandidates(GetParam().stored), GetParam().expected);
}

// The derived names replace everything from the first dot: "a.b.rtf" gives "a.HED", not "a.b.HED".
// Without a dot nothing of the name is kept, so "memo" gives a bare "HED" and ends with an empty
// name.
INSTANTIATE_TEST_SUITE_P(
    Names, LetterCandidatesTest,
    ::testing::Values(
        CandidateCase{"letter.doc", {"letter.doc", "letter.HED", "letter.HE", "letter.H", "letter."}},
        CandidateCase{"a.b.rtf", {"a.b.rtf", "a.HED", "a.HE", "a.H", "a."}},
        CandidateCase{"x.HED", {"x.HED", "x.HE", "x.H", "x."}},
        CandidateCase{"x.hed", {"x.hed", "x.HED", "x.HE", "x.H", "x."}},
        // ".HED" anywhere, exact case, passes step 2 over.
        CandidateCase{"a.HED.doc", {"a.HED.doc", "a.HE", "a.H", "a."}},
        CandidateCase{"a.b.HEDx", {"a.b.HEDx", "a.HE", "a.H", "a."}},
        CandidateCase{"a.Hed", {"a.Hed", "a.HED", "a.HE", "a.H", "a."}},
        CandidateCase{"memo", {"memo", "HED", "HE", "H", ""}},
        CandidateCase{"", {"", "HED", "HE", "H", ""}},
        CandidateCase{"x.", {"x.", "x.HED", "x.HE", "x.H", "x."}},
        CandidateCase{".doc", {".doc", ".HED", ".HE", ".H", "."}}),
    [](const auto& row) { return ::classement::testing::CaseNameAt(row.index, row.param.stored); });

}  // namespace
}  // namespace classement
