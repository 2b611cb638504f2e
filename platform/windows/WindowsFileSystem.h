// The FileSystem of FileSystem.h on Windows, through the wide-character calls: UTF-8 paths at the
// interface, UTF-16 "\\?\" paths below (no 260-character limit, and no rewriting by the system:
// the rules of FileSystem.h are applied here, by the same path parser as on Linux).
//
// Windows matches names without regard to case by itself, except in folders marked case-sensitive
// (and under Wine, whose folders are those of a Linux file system): there two entries may differ
// only by case, and every lookup in such a folder lists the names that match without regard to
// case to find out, so that an ambiguity is reported, never resolved silently. Whether a folder is
// such a folder is asked once per folder and object.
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
// A file replaced under another letter case keeps the entry's old case on some file systems (and
// under Wine): the target is then renamed to the exact case written, as FileSystem.h promises.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/text/PathParser.h"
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
  Status DeleteFile(const std::string& path) override;
  Status RenameFile(const std::string& path, const std::string& new_name) override;
  Status RemoveEmptyFolder(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  std::optional<bool> SameContent(const std::string& a, const std::string& b) override;
  std::optional<std::string> NativePathOfFile(const std::string& path) override;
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
    std::string Path() const { return folder + "\\" + name; }
    std::string WrittenPath() const { return folder + "\\" + written; }
  };
  Place Locate(const std::string& path, const std::string& context);

 private:
  struct Entry {
    std::string name;
    bool is_folder = false;
  };
  // The root a parse starts from ("C:" or "\\srv\share") and its names below that root; false
  // when the path is not valid.
  bool Split(const std::string& path, std::string& root, std::vector<std::string>& names, bool& trailing);
  // The entries of `folder` that `name` designates (more than one only in a case-sensitive folder).
  std::vector<Entry> Lookup(const std::string& folder, const std::string& name);
  bool MayHoldTwins(const std::string& folder);
  bool RootExists(const std::string& root);
  bool Exists(const std::string& path, bool want_folder);
  bool AnyMatch(const std::string& folder, const std::vector<std::string>& names, std::size_t level,
                bool want_folder);
  // Walks `names[0..count)` from `root`: the folder reached in `folder`, or a failure.
  Status WalkFolders(const std::string& root, const std::vector<std::string>& names, std::size_t count,
                     bool create, const std::string& context, std::string& folder);
  Status PrepareTransfer(const std::string& from, const std::string& to, const std::string& context,
                         Place& source, Place& target);
  // `copied`, when given, receives what the source was as the copy began.
  Status PlaceCopy(const std::string& source, const Place& target, const std::string& context,
                   BY_HANDLE_FILE_INFORMATION* copied = nullptr);
  Status FixCase(const Place& target, const std::string& context);
  // Renames `from` to `to` in `folder`, two names that differ only by case.
  Status ChangeCase(const std::string& folder, const std::string& from, const std::string& to,
                    const std::string& context);
  void SweepLeftovers(const std::string& folder);

  std::unordered_map<std::string, bool> twins_;  // by folder path
  std::unordered_set<std::string> swept_;
};

}  // namespace classement::platform_windows
