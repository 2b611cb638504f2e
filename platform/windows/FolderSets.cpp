/*
 * Answers name lookups from folder listings held in memory. Get returns a stored set or lists the
 * folder and stores it, and Find searches that set without a file system call. Because a stored
 * set stands for the folder's whole content, only a complete listing is kept. The pointer from Get
 * survives the listing of other folders, but ends when its set is dropped by Forget, Empty or
 * Clear, or by a failed Get on a vanished child.
 */
#include "platform/windows/FolderSets.h"

#include <algorithm>
#include <utility>

#include "platform/windows/WideText.h"

namespace classement::platform_windows {

bool IsGone(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
}

bool IsTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

std::string FolderSets::ParentOf(const std::string& folder) {
  // A root ("C:", "\\srv\share") has no parent.
  const std::size_t last = folder.rfind('\\');
  if (last == std::string::npos) return "";
  // "\\srv\share" has three backslashes and is a root; "\\srv\share\a" has four, and its parent is
  // "\\srv\share".
  if (folder.starts_with("\\\\") && std::count(folder.begin(), folder.end(), '\\') <= 3) return "";
  return folder.substr(0, last);
}

const FolderSets::Names* FolderSets::Get(const std::string& folder, DWORD& error) {
  if (const auto known = sets_.find(folder); known != sets_.end()) return known->second.get();
  auto names = std::make_unique<Names>();
  WIN32_FIND_DATAW data{};
  ++listings_;
  HANDLE find = FindFirstFileExW(LongPath(folder + "\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    // A root with nothing in it lists no entry at all, not even "." and "..".
    if (error != ERROR_FILE_NOT_FOUND || !ParentOf(folder).empty()) {
      // The parent's set may still name the vanished folder, so it goes alone and sibling folders
      // keep theirs. The folder itself has no set here, but folders below it may.
      if (IsGone(error)) Forget(ParentOf(folder), false);
      if (IsGone(error)) Forget(folder, true);
      return nullptr;
    }
  } else {
    do {
      std::string name = Narrow(data.cFileName);
      if (name == "." || name == "..") continue;
      EntryFacts facts;
      facts.attributes = data.dwFileAttributes;
      facts.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      facts.written = data.ftLastWriteTime;
      names->emplace(std::move(name), facts);
    } while (FindNextFileW(find, &data));
    // FindNextFileW returns false at the end and on failure alike; the code is read before
    // FindClose can change it.
    error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES) return nullptr;  // a listing cut short is no listing
  }
  error = 0;
  return sets_.insert_or_assign(folder, std::move(names)).first->second.get();
}

// The matches are copies, so they stay usable after the set is forgotten.
std::vector<FolderSets::Match> FolderSets::Find(const Names& names, const std::string& name) {
  std::vector<Match> matches;
  const auto [first, last] = names.equal_range(name);
  for (auto it = first; it != last; ++it) matches.push_back(Match{it->first, it->second});
  return matches;
}

void FolderSets::Added(const std::string& folder, const std::string& name, const EntryFacts& facts) {
  const auto known = sets_.find(folder);
  // Without a listing nothing is recorded: a set with this one entry would pass for the full
  // content.
  if (known == sets_.end()) return;
  // A multimap would keep the old entry beside the new one. A twin differing by case stays.
  Removed(folder, name);
  known->second->emplace(name, facts);
}

void FolderSets::Removed(const std::string& folder, const std::string& name) {
  const auto known = sets_.find(folder);
  if (known == sets_.end()) return;
  Names& names = *known->second;
  const auto [first, last] = names.equal_range(name);
  for (auto it = first; it != last; ++it) {
    // equal_range ignores case, so the exact test keeps "a.txt" when "A.txt" is removed.
    if (it->first == name) {
      names.erase(it);
      return;
    }
  }
}

void FolderSets::Empty(const std::string& folder) {
  // emplace leaves an existing set in place, so the old one must go first.
  Forget(folder, true);
  sets_.emplace(folder, std::make_unique<Names>());
}

void FolderSets::Forget(const std::string& folder, bool below) {
  // With `below`, an empty path would give the prefix "\", which matches every share.
  if (folder.empty()) return;
  sets_.erase(folder);
  if (!below) return;
  // The final "\" keeps "C:\ab" when "C:\a" is forgotten.
  const std::string prefix = folder + "\\";
  std::erase_if(sets_, [&prefix](const auto& set) { return set.first.starts_with(prefix); });
}

}  // namespace classement::platform_windows
