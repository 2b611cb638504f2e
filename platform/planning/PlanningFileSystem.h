// The file system of a plan: the real one for every read, and every change made in memory only.
//
// Folders made, files copied, moved, renamed, deleted and files of our own written whole change an
// overlay over the real disk, which is never written; each change is told to the plan's log. What
// follows reads the overlay first and the real disk underneath, with the rules of FileSystem.h: names
// matched without regard to case (Unicode case folding), a trailing "." dropped, "\" doubled or
// ending a path, and two real entries differing only by case are an ambiguity (kAmbiguous).
//
// A file moved or renamed in the plan is still the real file: it keeps its real path as the source
// of its bytes, so SameFile, SameContent and NativePathOfFile answer from the real file, and a copy
// is a file of its own that holds the same bytes. A folder made only in the plan has no native path.
// What the plan cannot foresee: rights, a full disk, a file changing meanwhile, a link that only a
// copy could move; those fail in the real run alone.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/planning/PlanLog.h"

namespace classement {

class PlanningFileSystem final : public FileSystem {
 public:
  PlanningFileSystem(FileSystem& real, PlanLog& log) : real_(real), log_(log) {}

  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  Status CreateFolder(const std::string& path) override;
  Status ForceFolders(const std::string& path) override;
  Status CopyFile(const std::string& from, const std::string& to) override;
  Status MoveFile(const std::string& from, const std::string& to) override;
  Status DeleteFile(const std::string& path) override;
  Status RenameFile(const std::string& path, const std::string& new_name) override;
  // Empty as the plan sees it: a real folder's entries (listed natively) that the plan did not take
  // away, and what the plan put there.
  Status RemoveEmptyFolder(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  std::optional<bool> SameContent(const std::string& a, const std::string& b) override;
  std::optional<std::string> ReadWholeFile(const std::string& path) override;
  Status ReplaceWholeFile(const std::string& path, const std::string& bytes) override;
  std::optional<std::string> NativePathOfFile(const std::string& path) override;
  std::optional<std::string> NativePathOfFolder(const std::string& path) override;
  std::optional<std::string> WindowsPathOfNative(const std::string& native_path) override {
    return real_.WindowsPathOfNative(native_path);
  }

 private:
  // An entry of the overlay: what a path holds in the plan, whatever the real disk holds there.
  struct Node {
    enum class Kind { kFile, kFolder, kGone };
    Kind kind = Kind::kGone;
    std::string name;    // the last name with the letter case it was given
    std::string source;  // a file: the real Windows path of its bytes (empty: `bytes`)
    std::optional<std::string> bytes;  // a file written whole by the plan
    std::uint64_t identity = 0;        // 0: the real file at `source` itself; else a file of the plan
  };
  struct Parsed {
    bool valid = false;
    bool trailing_separator = false;
    std::string root;                // "C:", "\\server\share", "\" or "" (the working folder)
    std::vector<std::string> names;  // trailing dots dropped
  };
  enum class Found { kNone, kFile, kFolder, kAmbiguous };
  struct Place {
    Parsed parsed;
    Found found = Found::kNone;
    std::string key;        // the overlay's key of the path
    std::string real_path;  // the path as the real file system is asked
    const Node* node = nullptr;  // the overlay's entry, when there is one
  };

  static Parsed Parse(const std::string& path);
  static std::string KeyOf(const Parsed& parsed);
  static std::string PathOf(const Parsed& parsed);
  static Parsed ParentOf(Parsed parsed);
  Place Find(const Parsed& parsed);
  Place Find(const std::string& path) { return Find(Parse(path)); }
  // The file at a place as the overlay keeps it (made from the real file when it has no entry yet).
  Node FileNode(const Place& place) const;
  // The real path of a file's bytes, or nullopt for one written whole by the plan.
  std::optional<std::string> SourceOf(const Place& place) const;
  // Whether a folder holds nothing in the plan; whether a real folder is a link to one.
  bool EmptyInPlan(const Place& folder);
  bool LinkToAFolder(const Place& folder);
  // Checks the target of a copy or move; ok when a file may be put there.
  Status CheckTarget(const Place& target, const std::string& context);
  // The checks a copy and a move share: a file to take, a place to put it, not the same file.
  Status CheckTransfer(const std::string& from, const std::string& to, const std::string& context, Place& source,
                       Place& target);
  void Tell(const std::string& action, std::vector<std::pair<std::string, std::string>> fields);

  FileSystem& real_;
  PlanLog& log_;
  std::map<std::string, Node> overlay_;
  std::uint64_t next_identity_ = 1;
};

}  // namespace classement
