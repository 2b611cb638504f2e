// The least work that reaches the end a reclassification run reaches, for comparison: the letters
// folder listed once, each patient folder made once, one rename per letter found.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/reclassify/Practice.h"

namespace classement::bench {

// Works on the database folder `base` (base/Letters/...). A letter not in the letters folder is
// looked for by its exact name in its patient folder.
void IdealLoop(const std::filesystem::path& base, const std::vector<LetterRow>& rows);

// The rows as a file of their own (one a line, tab-separated), for the loop run in a process of
// its own; ReadRows throws std::runtime_error when the file cannot be read.
void WriteRows(const std::filesystem::path& file, const std::vector<LetterRow>& rows);
std::vector<LetterRow> ReadRows(const std::filesystem::path& file);

// Every file under `letters` (relative path -> size), to compare two end states.
std::map<std::string, std::uintmax_t> Listing(const std::filesystem::path& letters);

}  // namespace classement::bench
