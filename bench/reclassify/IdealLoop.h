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

// Every file under `letters` (relative path -> size), to compare two end states.
std::map<std::string, std::uintmax_t> Listing(const std::filesystem::path& letters);

}  // namespace classement::bench
