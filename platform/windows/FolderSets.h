// The names of the folders the Windows file system has looked into, each folder listed once.
//
// A practice's letters usually live on a file server reached through a share, where every call is
// a round trip, and the run looks up several names per letter. So each folder is listed once, with
// one FindFirstFileExW of "folder\*" (large fetches), into a set keyed by the folded name (see
// CaseFold.h), keeping what the listing gives for free: the attributes (a folder, a reparse point,
// our temporary mark), the size and the last write time. Lookups answer from the sets; the file
// system's own changes update them at once (Added, Removed); a folder it has just created is known
// to be empty without a listing (Empty).
//
// No change notice is asked for: on a share they tell only of this machine's changes. What other
// programs do shows up instead as a contradiction (a move, a creation or a deletion failing with
// "not found" or "already exists"): the file system then forgets the folder's set (Forget) and
// lists it again. A folder that a set holds but that can no longer be listed has vanished: its
// parent's set goes with it, and the sets of the folders below.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/CaseFold.h"
#include "platform/windows/Win32.h"

namespace classement::platform_windows {

// What a listing says of an entry.
struct EntryFacts {
  DWORD attributes = 0;
  std::uint64_t size = 0;
  FILETIME written{};
  bool is_folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool is_link() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

class FolderSets {
 public:
  struct FoldHasher {
    std::size_t operator()(const std::string& name) const { return platform_text::FoldHash(name); }
  };
  struct FoldEqualTo {
    bool operator()(const std::string& a, const std::string& b) const { return platform_text::FoldEqual(a, b); }
  };
  // A folder's entries by name (names that differ only by case fall together: they are twins).
  using Names = std::unordered_multimap<std::string, EntryFacts, FoldHasher, FoldEqualTo>;

  struct Match {
    std::string name;  // the entry's exact name
    EntryFacts facts;
  };

  // The set of `folder` ("C:", "C:\a", "\\srv\share\a": no final "\"), listed when unknown;
  // nullptr when it cannot be listed, and `error` then says why (a GetLastError value). A folder
  // that cannot be listed because it is gone (or is no folder) takes its parent's set with it.
  const Names* Get(const std::string& folder, DWORD& error);

  // The entries of a set that `name` designates (several only for twins).
  static std::vector<Match> Find(const Names& names, const std::string& name);

  // Our own changes, applied to the folder's set when it has one. An added entry replaces the one
  // of exactly that name.
  void Added(const std::string& folder, const std::string& name, const EntryFacts& facts);
  void Removed(const std::string& folder, const std::string& name);
  // A folder we have just made: known empty without a listing.
  void Empty(const std::string& folder);

  // Forgets the set of `folder` (listed again when next used), and with `below` the sets of every
  // folder under it.
  void Forget(const std::string& folder, bool below = false);

  // Forgets every set.
  void Clear() { sets_.clear(); }

  // How many folders were listed (for the tests and the measures).
  long listings() const { return listings_; }

 private:
  static std::string ParentOf(const std::string& folder);

  std::unordered_map<std::string, std::unique_ptr<Names>> sets_;  // by folder path, exactly
  long listings_ = 0;
};

// "Not found", "path not found", "not a folder": what a vanished entry or folder makes a call say.
bool IsGone(DWORD error);
// "Already exists", "file exists".
bool IsTaken(DWORD error);

}  // namespace classement::platform_windows
