// A FileSystem for tests that fails on demand and remembers what it was asked.
//
// It wraps a real FileSystem (usually one over a temporary prefix). Each rule names an operation,
// optionally a path (matched without regard to ASCII letter case, as the layers above write paths)
// and optionally which call of that operation to fail (the n-th, counting from 1); the matching
// call does not reach the wrapped file system and returns the rule's failure. Calls that no rule
// matches go through. Every call is recorded, failed or not, in order.
//
// Existence questions (FileExists, FolderExists, SameFile, SameContent) and the native-path calls cannot fail
// with a Status; a rule on them makes them answer false / nullopt.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace classement::testing {

enum class FsOperation {
  kFileExists,
  kFolderExists,
  kCreateFolder,
  kForceFolders,
  kCopyFile,
  kMoveFile,
  kDeleteFile,
  kRenameFile,
  kSameFile,
  kNativePathOfFile,
  kNativePathOfFolder,
  kSameContent,
  kRemoveEmptyFolder,
};

struct FsCall {
  FsOperation operation;
  std::string path;    // the first path argument
  std::string second;  // the second path or the new name; empty when the call has none
  bool failed = false; // made to fail by a rule
  bool operator==(const FsCall&) const = default;
};

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& wrapped) : wrapped_(wrapped) {}

  // Fails `operation` on `path` (any path when empty) with `code` and `description`. With
  // `nth_call` > 0 only the n-th call of that operation that matches the path fails; otherwise
  // every matching call does, `times` times (0: for ever).
  void FailOn(FsOperation operation, const std::string& path, ErrorCode code,
              const std::string& description, int nth_call = 0, int times = 0);
  void ClearFaults() { rules_.clear(); }

  const std::vector<FsCall>& calls() const { return calls_; }
  std::vector<FsCall> CallsOf(FsOperation operation) const;
  void ClearCalls() { calls_.clear(); }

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

 private:
  struct Rule {
    FsOperation operation;
    std::string path;
    ErrorCode code;
    std::string description;
    int nth_call;
    int times_left;  // < 0: for ever
    int seen = 0;    // matching calls so far
  };
  // Records the call; the failure to return when a rule matches it.
  std::optional<Status> Check(FsOperation operation, const std::string& path,
                              const std::string& second);

  FileSystem& wrapped_;
  std::vector<Rule> rules_;
  std::vector<FsCall> calls_;
};

}  // namespace classement::testing
