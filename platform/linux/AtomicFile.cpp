/*
 * Reads whole files and replaces them through a temporary file in the same folder.
 * ReplaceFileAtomically resolves the target, clears leftovers, fills the temporary file, then
 * renames it into place. The flock on a temporary file is what tells a write under way from a
 * leftover. The functions at the end offer this to the rest of the program under the names in
 * Platform.h.
 */
#include "platform/linux/AtomicFile.h"

#include "platform/Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/NativeErrors.h"
#include "platform/linux/TemporaryFile.h"

namespace classement::platform_linux {

std::optional<std::string> ReadWholeFile(const std::string& native_path, int& error) {
  error = 0;
  const int fd = open(native_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // Saved before close, which may change errno.
      error = errno;
      close(fd);
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return bytes;
}

bool IsTemporaryName(std::string_view name) {
  const std::string_view prefix = kTemporaryPrefix;
  const std::string_view suffix = kTemporarySuffix;
  // The exact length keeps prefix and suffix from overlapping; the six characters between them are
  // not examined.
  return name.size() == prefix.size() + 6 + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix);
}

std::vector<std::string> RemoveLeftovers(const std::string& native_folder, DiskCalls& calls) {
  DIR* listing = opendir(native_folder.c_str());
  if (listing == nullptr) return {};
  std::vector<std::string> candidates;
  while (const dirent* entry = readdir(listing)) {
    // Names are gathered first and deleted after the listing is closed, so the folder does not
    // change under readdir.
    if (IsTemporaryName(entry->d_name)) candidates.emplace_back(entry->d_name);
  }
  closedir(listing);
  return RemoveLeftovers(native_folder, candidates, calls);
}

std::vector<std::string> RemoveLeftovers(const std::string& native_folder,
                                         const std::vector<std::string>& candidates, DiskCalls& calls) {
  std::vector<std::string> removed;
  for (const std::string& name : candidates) {
    if (!IsTemporaryName(name)) continue;
    const std::string native = native_folder + "/" + name;
    // O_NOFOLLOW refuses a symbolic link of that name, and O_NONBLOCK keeps a FIFO from blocking
    // the open.
    const int fd = open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    // A lock that cannot be had belongs to a write under way; a file that changed meanwhile under
    // that name is not the one locked.
    struct stat held {};
    struct stat now {};
    // The order matters: the lock is taken first, then the name is compared by inode and device
    // with the locked file. Between open and flock a writer may have renamed its file away and
    // another may have taken the name.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        lstat(native.c_str(), &now) == 0 && now.st_ino == held.st_ino && now.st_dev == held.st_dev &&
        calls.Remove(native) == 0) {
      removed.push_back(name);
    }
    // Closing also drops the lock, so it comes after the delete.
    close(fd);
  }
  return removed;
}

int ReplaceFileAtomically(const std::string& native_path, const std::string& bytes, DiskCalls& calls) {
  // Through a symbolic link, the file it points to is the one replaced.
  std::string target = native_path;
  // Renaming onto a link would replace the link itself. realpath gives null when the file does not
  // exist yet, and the path is then used as given; otherwise the caller frees its buffer.
  if (char* resolved = realpath(native_path.c_str(), nullptr); resolved != nullptr) {
    target = resolved;
    free(resolved);
  }
  const auto cut = target.find_last_of('/');
  // The temporary file must be in the target's own folder, since rename cannot cross file systems.
  const std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : target.substr(0, cut));
  RemoveLeftovers(folder, calls);
  struct stat old {};
  // The mask drops the file type bits: 0100640 becomes 0640.
  const mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  TemporaryFile replacement(calls);
  int error = replacement.Create(folder);
  if (error == 0) error = replacement.Append(bytes.data(), bytes.size());
  // fchmod is not subject to the umask, and coming before the rename it means readers never see
  // the new file with other permissions.
  if (error == 0 && fchmod(replacement.fd(), mode) != 0) error = errno;
  bool renamed = false;
  if (error == 0) error = replacement.PlaceAt(target, renamed);
  // Once renamed, the new content is in place and readers see it; a folder sync that fails then
  // only leaves its name less durable, as any other program's write would.
  return renamed ? 0 : error;
}

}  // namespace classement::platform_linux

namespace classement {

int ReplaceFileAtomically(const std::string& native_path, const std::string& bytes) {
  return platform_linux::ReplaceFileAtomically(native_path, bytes);
}

std::optional<std::string> ReadFileAt(const std::string& native_path, int& error) {
  return platform_linux::ReadWholeFile(native_path, error);
}

// ENOTDIR arises when a component used as a folder in the path is a file, so nothing can exist
// below it.
bool IsMissingFileError(int error) { return error == ENOENT || error == ENOTDIR; }

std::string DescribeSystemError(int error) { return platform_linux::DescribeErrno(error); }

}  // namespace classement
