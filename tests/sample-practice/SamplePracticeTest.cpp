// The sample practice's spread of letters over patients, in its two layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "platform/Platform.h"
#include "tests/support/TempPrefix.h"
#include "tools/sample-practice/Practice.h"

namespace classement::practice {
namespace {

// The prefix stays with the caller, so the files last as long as the test needs them, while the
// file system and registry objects end with this call.
std::vector<Letter> Build(const PracticeOptions& options, const testing::TempPrefix& prefix) {
  std::filesystem::create_directories(prefix.Native("drive_c"));
  auto files = NewFileSystem(prefix.root());
  auto registry = NewRegistry(prefix.root());
  return BuildPractice(*files, *registry, options);
}

// A patient without letters gets no entry, so the size of the map is the number of patients who
// received at least one.
std::map<std::string, int> LettersByPatient(const std::vector<Letter>& letters) {
  std::map<std::string, int> counts;
  for (const Letter& letter : letters) ++counts[letter.patient_id];
  return counts;
}

// Setting `most_letters_per_patient` is what asks for the skewed layout; the even layout's test
// leaves it alone and sets `patients` instead.
PracticeOptions Skewed(int letters, std::uint32_t seed) {
  PracticeOptions options;
  options.letters = letters;
  options.most_letters_per_patient = 50;
  options.derived_percent = 10;
  options.missing_percent = 5;
  options.placed_percent = 0;
  options.seed = seed;
  return options;
}

TEST(SamplePractice, SkewedLayoutGivesEachPatientOneToFiftyLettersMostlyFew) {
  testing::TempPrefix prefix;
  const std::vector<Letter> letters = Build(Skewed(4000, 7), prefix);
  ASSERT_EQ(letters.size(), 4000u);
  const auto counts = LettersByPatient(letters);
  // Turns the counts round: three patients with 1, 1 and 4 letters give {1: 2, 4: 1}.
  std::map<int, int> patients_with;  // letters -> patients
  for (const auto& [patient, count] : counts) {
    EXPECT_GE(count, 1) << patient;
    EXPECT_LE(count, 50) << patient;
    ++patients_with[count];
  }
  // Numbered from 1 without gaps.
  for (int patient = 1; patient <= static_cast<int>(counts.size()); ++patient) {
    // As the map holds exactly `counts.size()` distinct keys, finding each number from 1 to that
    // size also proves that no other key exists.
    EXPECT_TRUE(counts.count(std::to_string(patient))) << patient;
  }
  // One letter is the most common size, and some patients have a great many.
  const auto most_common = std::max_element(patients_with.begin(), patients_with.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_EQ(most_common->first, 1);
  int large = 0;
  for (const auto& [count, patients] : patients_with) {
    if (count >= 30) large += patients;
  }
  EXPECT_GE(large, 10);
  EXPECT_GT(patients_with[1], 3 * patients_with[10]);
}

TEST(SamplePractice, SkewedLayoutInterleavesPatientsAndKeepsItsShares) {
  testing::TempPrefix prefix;
  const std::vector<Letter> letters = Build(Skewed(4000, 8), prefix);
  std::set<std::string> first_rows;
  // With rows grouped by patient, forty rows in a row would come from few patients; twenty or more
  // distinct ones show that they are mixed.
  for (std::size_t i = 0; i < 40; ++i) first_rows.insert(letters[i].patient_id);
  EXPECT_GE(first_rows.size(), 20u) << "rows grouped by patient";
  int missing = 0, derived = 0, placed = 0;
  for (const Letter& letter : letters) {
    if (letter.placement == Placement::kMissing) ++missing;
    if (letter.placement == Placement::kPatientFolder) ++placed;
    if (letter.name_on_disk != letter.file_name) ++derived;
  }
  EXPECT_EQ(placed, 0);
  // 5 % of 4000 is 200 and 10 % is 400; the margins accept 140 to 260 and 310 to 490, as the
  // shares are not expected to come out exactly.
  EXPECT_NEAR(missing, 200, 60);   // one in twenty
  EXPECT_NEAR(derived, 400, 90);   // one in ten
}

TEST(SamplePractice, SameSeedSameLayoutOtherSeedAnother) {
  // Three separate prefixes, so that no build meets the files of another.
  testing::TempPrefix a, b, c;
  const auto first = Build(Skewed(500, 3), a);
  const auto again = Build(Skewed(500, 3), b);
  const auto other = Build(Skewed(500, 4), c);
  const auto patients = [](const std::vector<Letter>& letters) {
    std::vector<std::string> ids;
    // Patient and name on disk are joined, so a difference in either one, or in the order of the
    // letters, makes the lists differ.
    for (const Letter& letter : letters) ids.push_back(letter.patient_id + "/" + letter.name_on_disk);
    return ids;
  };
  EXPECT_EQ(patients(first), patients(again));
  EXPECT_NE(patients(first), patients(other));
}

TEST(SamplePractice, EvenLayoutDrawsAmongTheGivenPatients) {
  testing::TempPrefix prefix;
  PracticeOptions options;
  options.letters = 1000;
  options.patients = 37;
  const auto counts = LettersByPatient(Build(options, prefix));
  // A thousand letters over 37 patients is about 27 each, so every patient is expected to be drawn
  // at least once.
  EXPECT_EQ(counts.size(), 37u);
  for (const auto& [patient, count] : counts) {
    EXPECT_GE(std::stoi(patient), 1);
    EXPECT_LE(std::stoi(patient), 37);
  }
}

}  // namespace
}  // namespace classement::practice
