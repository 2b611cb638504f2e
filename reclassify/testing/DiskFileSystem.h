// A FileSystem with Windows rules over a native folder, for the run's tests and benchmark.
//
// It stands in for the platform's own file system until that one is merged here, and keeps the same
// layout: "C:\" is <prefix>/drive_c/, "\\server\share\" is <prefix>/unc/server/share/. Names match
// a to z without regard to case, a final single "." is dropped from a name, two entries that differ
// only by case are ambiguous. Each folder's names are read once and then kept up to date by this
// object's own changes, so nothing else may change the folders while it is in use (create the
// fixture first, then the object).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"

namespace classement::testing {

class DiskFileSystem final : public FileSystem {
 public:
  explicit DiskFileSystem(std::filesystem::path prefix);

  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  Status CreateFolder(const std::string& path) override;
  Status ForceFolders(const std::string& path) override;
  Status CopyFile(const std::string& from, const std::string& to) override;
  Status MoveFile(const std::string& from, const std::string& to) override;
  Status DeleteFile(const std::string& path) override;
  Status RenameFile(const std::string& path, const std::string& new_name) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  std::optional<std::string> NativePathOfFile(const std::string& path) override;
  std::optional<std::string> NativePathOfFolder(const std::string& path) override;

 private:
  // One folder's entries: upper-cased name -> the names on disk bearing it.
  using Index = std::unordered_map<std::string, std::vector<std::string>>;

  struct Resolved {
    std::filesystem::path folder;  // the native folder that holds (or would hold) the entry
    std::string name;              // the name on disk when found, else the name as asked
    bool found = false;
    bool ambiguous = false;
    bool names_folder_only = false;  // the path ended in "\"
    std::filesystem::path Native() const { return folder / name; }
  };

  // nullopt when the path is malformed or a folder on the way is missing or ambiguous.
  std::optional<Resolved> Resolve(const std::string& path);
  Index& IndexOf(const std::filesystem::path& folder);
  void Added(const std::filesystem::path& folder, const std::string& name);
  void Removed(const std::filesystem::path& folder, const std::string& name);
  Status PutInPlace(const Resolved& source, const Resolved& target, bool keep_source);

  std::filesystem::path prefix_;
  std::map<std::filesystem::path, Index> indexes_;
};

}  // namespace classement::testing
