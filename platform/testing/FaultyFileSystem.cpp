/*
 * Puts Check in front of each call it forwards: Check records the call, then looks for a rule that
 * makes it fail. When one does, the wrapped file system is not reached and the caller gets the
 * rule's Status, or false or nullopt where the return type has no room for one. Otherwise the
 * wrapped answer is returned unchanged.
 */
#include "platform/testing/FaultyFileSystem.h"

#include "platform/WindowsPath.h"

namespace classement::testing {

void FaultyFileSystem::FailOn(FsOperation operation, const std::string& path, ErrorCode code,
                              const std::string& description, int nth_call, int times) {
  // Zero or less is stored as -1, for ever, because in Check a `times_left` of 0 means a rule that
  // is used up.
  rules_.push_back(Rule{operation, path, code, description, nth_call, times > 0 ? times : -1});
}

std::vector<FsCall> FaultyFileSystem::CallsOf(FsOperation operation) const {
  std::vector<FsCall> result;
  for (const FsCall& call : calls_) {
    if (call.operation == operation) result.push_back(call);
  }
  return result;
}

std::optional<Status> FaultyFileSystem::Check(FsOperation operation, const std::string& path,
                                              const std::string& second) {
  // Recorded before the rules are tried, so that `calls_.back()` below is this very call.
  calls_.push_back(FsCall{operation, path, second, false});
  // Rules are tried in the order they were added and the first to fire ends the search: the rules
  // after it do not count this call in `seen`.
  for (Rule& rule : rules_) {
    if (rule.operation != operation) continue;
    // Only the first path is compared, so a rule on a copy, move or rename must name the source,
    // not the target or new name.
    if (!rule.path.empty() && !SameTextAscii(rule.path, path)) continue;
    // Counted before the tests below, so calls that pass count too. With `nth_call` 3, calls one
    // and two go through, the third fails and the fourth goes through again, whatever `times`
    // says.
    ++rule.seen;
    if (rule.nth_call > 0 && rule.seen != rule.nth_call) continue;
    if (rule.times_left == 0) continue;
    if (rule.times_left > 0) --rule.times_left;
    calls_.back().failed = true;
    return Status::Failure(rule.code, "échec simulé sur " + path, rule.description);
  }
  return std::nullopt;
}

bool FaultyFileSystem::FileExists(const std::string& path) {
  // The rule's code and description are lost here; only the recorded call shows that the false was
  // forced.
  if (Check(FsOperation::kFileExists, path, "")) return false;
  return wrapped_.FileExists(path);
}

bool FaultyFileSystem::FolderExists(const std::string& path) {
  if (Check(FsOperation::kFolderExists, path, "")) return false;
  return wrapped_.FolderExists(path);
}

Status FaultyFileSystem::CreateFolder(const std::string& path) {
  if (auto failure = Check(FsOperation::kCreateFolder, path, "")) return *failure;
  return wrapped_.CreateFolder(path);
}

Status FaultyFileSystem::ForceFolders(const std::string& path) {
  if (auto failure = Check(FsOperation::kForceFolders, path, "")) return *failure;
  return wrapped_.ForceFolders(path);
}

Status FaultyFileSystem::CopyFile(const std::string& from, const std::string& to) {
  if (auto failure = Check(FsOperation::kCopyFile, from, to)) return *failure;
  return wrapped_.CopyFile(from, to);
}

Status FaultyFileSystem::MoveFile(const std::string& from, const std::string& to) {
  if (auto failure = Check(FsOperation::kMoveFile, from, to)) return *failure;
  return wrapped_.MoveFile(from, to);
}

Status FaultyFileSystem::DeleteFile(const std::string& path) {
  if (auto failure = Check(FsOperation::kDeleteFile, path, "")) return *failure;
  return wrapped_.DeleteFile(path);
}

Status FaultyFileSystem::RenameFile(const std::string& path, const std::string& new_name) {
  if (auto failure = Check(FsOperation::kRenameFile, path, new_name)) return *failure;
  return wrapped_.RenameFile(path, new_name);
}

Status FaultyFileSystem::RemoveEmptyFolder(const std::string& path) {
  if (auto failure = Check(FsOperation::kRemoveEmptyFolder, path, {})) return *failure;
  return wrapped_.RemoveEmptyFolder(path);
}

bool FaultyFileSystem::SameFile(const std::string& a, const std::string& b) {
  if (Check(FsOperation::kSameFile, a, b)) return false;
  return wrapped_.SameFile(a, b);
}

std::optional<bool> FaultyFileSystem::SameContent(const std::string& a, const std::string& b) {
  if (Check(FsOperation::kSameContent, a, b)) return std::nullopt;
  return wrapped_.SameContent(a, b);
}

std::optional<std::string> FaultyFileSystem::NativePathOfFile(const std::string& path) {
  if (Check(FsOperation::kNativePathOfFile, path, "")) return std::nullopt;
  return wrapped_.NativePathOfFile(path);
}

std::optional<std::string> FaultyFileSystem::NativePathOfFolder(const std::string& path) {
  if (Check(FsOperation::kNativePathOfFolder, path, "")) return std::nullopt;
  return wrapped_.NativePathOfFolder(path);
}

}  // namespace classement::testing
