// The FileSystem of FileSystem.h on Windows, through the wide-character calls: UTF-8 paths at the
// interface, UTF-16 "\\?\" paths below (no 260-character limit, and no rewriting by the system:
// the rules of FileSystem.h are applied here, by the same path parser as on Linux).
//
// While letters move, each folder the file system looks into is listed once (FolderSets.h), and
// every lookup after that (FileExists, FolderExists, each level of a path walked, the places of a
// move, a copy, a rename) answers from its set without a system call; the file system's own
// changes update the sets at once, and a folder it has just made is known empty. "While letters
// move" is from the first move, copy or rename on, for as long as calls keep coming: a gap of two
// seconds without any ends it and drops every set. That is the run's burst of work. Outside it
// (the engine's checks of its own files, the windows, a look before the first move) each lookup
// asks the disk, one name per folder level, so that what another program made or removed a moment
// ago is seen at once. Either way every name of a folder that matches is seen, so two names that
// differ only by case (a case-sensitive folder, or any folder under Wine, whose folders are those
// of a Linux file system) are an ambiguity, never resolved silently.
//
// While they last, the sets are trusted: what other programs change meanwhile is learnt when a
// change contradicts a set. A move, a rename, a creation or a deletion that fails with "not found"
// or "already exists" forgets the sets of the folders concerned, lists them again and decides once
// more; a failure that stays is reported. A folder that vanished takes its parent's set and the
// sets below it along. So a letter another program adds is either seen (filed) or not yet (left
// for a later run), and one it removes is a move that reports it missing: never lost nor
// duplicated. A move or a copy onto a name the set holds no file for never replaces anything (no
// MOVEFILE_REPLACE_EXISTING), even when asked to replace: the caller decided without that file, so
// one that appeared there meanwhile makes it fail with kAlreadyExists, both files kept. A folder
// whose native path is handed out (NativePathOfFolder) may be written into by its caller: its set
// is forgotten. Names are the names the listing gives: the short 8.3 aliases that some volumes keep
// are not names here, as on Linux.
//
// Copies are written under a temporary name in the target folder ("~classement-XXXXXX.tmp"),
// created with FILE_ATTRIBUTE_TEMPORARY, flushed to the disk, then moved into place with
// MoveFileExW and write-through, and the mark taken off. The temporary file is held open without
// sharing while it is written: one that can be deleted is the leftover of a process that died, and
// the first copy or move into a folder removes such leftovers. A leftover is a file with both the
// exact name pattern and the mark, given at creation: a letter that merely bears such a name (any
// program may make one) never has the mark from us, and is left alone. The mark is an attribute
// rather than an alternate data stream because FAT volumes and Wine keep no streams.
// A sharing violation (a virus scanner or an indexer holding a fresh file for a moment) is retried
// a few times over about half a second before it is reported.
//
// Our temporary mark is in the listing too: the leftovers are found in a folder's set, once.
//
// A file replaced under another letter case keeps the entry's old case on some file systems (and
// under Wine): the target is then renamed to the exact case written, as FileSystem.h promises,
// and a name looked up on the disk itself confirms the change.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/text/PathParser.h"
#include "platform/windows/FolderSets.h"
#include "platform/windows/Win32.h"

namespace classement::platform_windows {

inline constexpr char kTemporaryPrefix[] = "~classement-";
inline constexpr char kTemporarySuffix[] = ".tmp";

class WindowsFileSystem : public FileSystem {
 public:
  WindowsFileSystem() = default;

  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  Status CreateFolder(const std::string& path) override;
  Status ForceFolders(const std::string& path) override;
  Status CopyFile(const std::string& from, const std::string& to) override;
  Status MoveFile(const std::string& from, const std::string& to) override;
  Status MoveFileIfFree(const std::string& from, const std::string& to) override;
  Status DeleteFile(const std::string& path) override;
  Status RenameFile(const std::string& path, const std::string& new_name) override;
  Status RemoveEmptyFolder(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  std::optional<bool> SameContent(const std::string& a, const std::string& b) override;
  std::optional<std::string> NativePathOfFile(const std::string& path) override;
  // From the folder's listing while letters move: no call of its own.
  std::optional<FileFacts> FactsOfFile(const std::string& path) override;
  std::optional<std::string> NativePathOfFolder(const std::string& path) override;
  std::optional<std::string> WindowsPathOfNative(const std::string& native_path) override;

  // Where a Windows path leads, whether or not its last name exists: its folder walked strictly
  // (a missing level or an ambiguity fails), its last name looked up.
  struct Place {
    Status status;
    std::string folder;   // the folder's path, "C:\..." without a final "\" ("" for a root)
    std::string name;     // the entry's existing name, or the name as written
    std::string written;  // the name as written (after the trailing-dot rule)
    bool exists = false;
    bool is_folder = false;
    bool trailing_separator = false;
    EntryFacts facts;     // what the folder's listing said of the entry, when it exists
    std::string Path() const { return folder + "\\" + name; }
    std::string WrittenPath() const { return folder + "\\" + written; }
  };
  Place Locate(const std::string& path, const std::string& context);

  // How many folders were listed since this object was made (for the tests and the measures).
  long listings() const { return sets_.listings(); }

  // How long the sets stay trusted after the last call while letters move (see above).
  static constexpr ULONGLONG kBusyGapMs = 2000;

 private:
  // Called first by every public operation: `moves_letters` for a move, a copy or a rename.
  void Begin(bool moves_letters);
  bool RootExists(const std::string& root);
  // The root a parse starts from ("C:" or "\\srv\share") and its names below that root; false
  // when the path is not valid.
  bool Split(const std::string& path, std::string& root, std::vector<std::string>& names, bool& trailing);
  // The entries of `folder` that `name` designates (more than one only for twins); none when the
  // folder cannot be listed.
  std::vector<FolderSets::Match> Lookup(const std::string& folder, const std::string& name);
  // The same, asked of the disk itself rather than of a set: outside a burst of moves, and after
  // a change of case.
  std::vector<FolderSets::Match> AskDisk(const std::string& folder, const std::string& name);
  // Whether a folder is case-sensitive (asked once per folder and object).
  bool MayHoldTwins(const std::string& folder);
  bool Exists(const std::string& path, bool want_folder);
  bool AnyMatch(const std::string& folder, const std::vector<std::string>& names, std::size_t level,
                bool want_folder);
  // Walks `names[0..count)` from `root`: the folder reached in `folder`, or a failure. Through the
  // sets while they are trusted, else asking the disk level by level (ProbeFolders).
  Status ProbeFolders(const std::string& root, const std::vector<std::string>& names, std::size_t count,
                      bool create, const std::string& context, std::string& folder);
  Status WalkFolders(const std::string& root, const std::vector<std::string>& names, std::size_t count,
                     bool create, const std::string& context, std::string& folder);
  // One attempt at an operation: its status, and whether it failed because a set was wrong (a
  // contradiction), a file having come under a name the set held free (`taken`) or an entry gone.
  struct Attempt {
    Status status;
    bool contradiction = false;
    bool taken = false;
  };
  // The attempt that failed with `error`: a contradiction when the error says "not found" or
  // "already exists", and then the sets of `folders` are forgotten.
  Attempt Contradicted(Status status, DWORD error, std::initializer_list<std::string> folders);
  // Runs `attempt(false)`, and once more after a contradiction: `attempt(true)` when a file came
  // under a name the set held free (which the second attempt must not replace).
  template <typename Try>
  Status WithSecondLook(Try attempt);
  Status Move(const std::string& from, const std::string& to, bool replace);
  Attempt TryMove(const std::string& from, const std::string& to, bool replace, const std::string& context);
  Attempt TryCopy(const std::string& from, const std::string& to, bool replace, const std::string& context);
  Status PrepareTransfer(const std::string& from, const std::string& to, const std::string& context,
                         Place& source, Place& target);
  // Copies the source to a temporary file in the target's folder, then moves it onto the target:
  // replacing only a file the set knows. `copied`, when given, receives what the source was as the
  // copy began.
  Attempt PlaceCopy(const Place& source, const Place& target, const std::string& context,
                    BY_HANDLE_FILE_INFORMATION* copied = nullptr);
  // The target written where an existing entry of another case stood takes the case written.
  Status FixCase(const Place& target, const std::string& context);
  // Renames `from` to `to` in `folder`, two names that differ only by case.
  Status ChangeCase(const std::string& folder, const std::string& from, const std::string& to,
                    const std::string& context);
  void SweepLeftovers(const std::string& folder);

  FolderSets sets_;
  std::unordered_map<std::string, bool> twins_;  // by folder path
  bool trusting_ = false;
  ULONGLONG last_call_ = 0;
  std::unordered_set<std::string> swept_;
};

}  // namespace classement::platform_windows
