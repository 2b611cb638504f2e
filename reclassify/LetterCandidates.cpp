/*
 * Lists the names to try for a letter, by cutting the stored name after its first dot and adding
 * ever shorter endings.
 */
#include "reclassify/LetterCandidates.h"

namespace classement {

std::string LetterPrefix(std::string_view stored_name) {
  const auto dot = stored_name.find('.');
  if (dot == std::string_view::npos) return {};
  return std::string(stored_name.substr(0, dot + 1));
}

std::vector<std::string> LetterCandidates(std::string_view stored_name) {
  const std::string prefix = LetterPrefix(stored_name);
  std::vector<std::string> candidates;
  candidates.reserve(5);
  candidates.emplace_back(stored_name);
  // The test looks anywhere in the name: "a.b.HED" leaves out "a.HED".
  if (stored_name.find(".HED") == std::string_view::npos) candidates.push_back(prefix + "HED");
  candidates.push_back(prefix + "HE");
  candidates.push_back(prefix + "H");
  candidates.push_back(prefix);
  return candidates;
}

}  // namespace classement
