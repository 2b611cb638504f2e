// The names under which a letter's file may lie, in the order they are tried.
//
// Older versions of the product saved letters under endings that later versions renamed; the
// stored name is tried first, then the names formed by replacing what follows its first dot with
// "HED", "HE", "H" and nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace classement {

// The stored name up to and including its first "."; empty when it holds no ".".
std::string LetterPrefix(std::string_view stored_name);

// The candidates, in search order: the stored name; prefix + "HED" unless the stored name holds
// ".HED" in exact case; prefix + "HE"; prefix + "H"; the prefix alone. Duplicates are kept (the
// step-5 candidate of "x." is "x." again): the search stops at the first found anyway.
std::vector<std::string> LetterCandidates(std::string_view stored_name);

}  // namespace classement
