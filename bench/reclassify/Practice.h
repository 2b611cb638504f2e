// A practice laid out on disk for the benchmark: the LETTERS rows and their files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace classement::bench {

struct LetterRow {
  std::string letters_id;
  std::string patient_id;
  std::string file_name;
};

struct PracticeShape {
  std::size_t letters = 100000;
  std::size_t letter_bytes = 20 * 1024;
  unsigned seed = 20261215;
};

// What the rows promise about the files, for the report.
struct PracticeCounts {
  std::size_t stored_name = 0;      // in Letters\ under the stored name
  std::size_t derived_name = 0;     // in Letters\ under .HED, .HE, .H or no extension
  std::size_t in_patient = 0;       // already in the patient folder (derived name)
  std::size_t missing = 0;          // nowhere
};

// The rows, in the order the table gives them (patients interleaved), and what they hold.
std::vector<LetterRow> PlanRows(const PracticeShape& shape, PracticeCounts& counts,
                                std::vector<std::string>& files_in_letters,
                                std::vector<std::string>& files_in_patients);

// Writes the files of the plan under `base` (a database folder: base/Letters/...).
void WritePractice(const std::filesystem::path& base, const PracticeShape& shape,
                   const std::vector<std::string>& files_in_letters,
                   const std::vector<std::string>& files_in_patients);

}  // namespace classement::bench
