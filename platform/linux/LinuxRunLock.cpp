// The run lock's calls on Linux: O_CREAT|O_EXCL, fsync, renameat2 without replacing (a hard link
// and an unlink where the file system has no such rename), kill(pid, 0) for a process's life.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/RunLock.h"
#include "platform/linux/NativeErrors.h"

namespace classement {
namespace {

// What CreateWholeLockFile answers where files without a name cannot be made (FUSE, network
// shares, /proc missing).
constexpr int kUnnamedFilesUnsupported = -1;

int WriteAll(int fd, const std::string& bytes);

// The lock file written and synced under no name (O_TMPFILE), then linked under `path` unless
// that name is taken: 0, an errno value (EEXIST when taken), or kUnnamedFilesUnsupported.
int CreateWholeLockFile(const std::string& path, const std::string& content) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ENOSPC ||
                             errno == EROFS || errno == EDQUOT
                         ? errno
                         : kUnnamedFilesUnsupported;
  int error = WriteAll(fd, content);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (error == 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      error = errno;
      // No /proc to name the file by: made the other way.
      if (error == ENOENT && access("/proc/self/fd", F_OK) != 0) error = kUnnamedFilesUnsupported;
    }
  }
  close(fd);
  return error;
}

// Writes everything, retrying short writes and interruptions; 0 or errno.
int WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Syncs the folder that holds `path`, so that the new name itself reaches the disk.
void SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

class LinuxRunLockPlatform final : public RunLockPlatform {
 public:
  std::string HostName() override {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "?";
    return name;
  }

  std::int64_t ProcessId() override { return static_cast<std::int64_t>(getpid()); }

  bool ProcessAlive(std::int64_t pid) override {
    if (pid <= 0 || pid > INT_MAX) return false;
    if (kill(static_cast<pid_t>(pid), 0) == 0) return true;
    return errno != ESRCH;  // EPERM: it runs under another account
  }

  std::int64_t Now() override { return static_cast<std::int64_t>(std::time(nullptr)); }

  LocalTime ToLocalTime(std::int64_t seconds) override {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (localtime_r(&t, &parts) == nullptr) return {};
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min};
  }

  std::string PathIn(const std::string& folder, const std::string& name) override {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
  }

  Status CreateLockFile(const std::string& path, const std::string& content) override {
    const std::string context = "création de " + path;
    // Where the file system allows, the lock is written whole in a file without a name, which then
    // takes the lock's name only if it is free: a run killed meanwhile leaves nothing, and no other
    // run ever reads a lock without its lines.
    if (const int error = CreateWholeLockFile(path, content); error != kUnnamedFilesUnsupported) {
      if (error != 0) return platform_linux::StatusFromErrno(error, context);
      SyncFolderOf(path);
      return Status::Ok();
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return platform_linux::StatusFromErrno(errno, context);
    int error = WriteAll(fd, content);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      unlink(path.c_str());  // ours, created a moment ago and never complete
      return platform_linux::StatusFromErrno(error, context);
    }
    SyncFolderOf(path);
    return Status::Ok();
  }

  Status ReadLockFile(const std::string& path, std::string& content, std::int64_t& modified) override {
    const std::string context = "lecture de " + path;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return platform_linux::StatusFromErrno(errno, context);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      const int error = S_ISREG(info.st_mode) ? errno : EISDIR;
      close(fd);
      return platform_linux::StatusFromErrno(error, context);
    }
    modified = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    content.clear();
    // A lock file is a few lines; anything far larger is not one of ours and is read no further.
    constexpr std::size_t kLimit = 64 * 1024;
    char buffer[4096];
    while (content.size() < kLimit) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        close(fd);
        return platform_linux::StatusFromErrno(error, context);
      }
      if (n == 0) break;
      content.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return Status::Ok();
  }

  Status RenameLockFile(const std::string& from, const std::string& to) override {
    const std::string context = "renommage de " + from;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      SyncFolderOf(to);
      return Status::Ok();
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
      return platform_linux::StatusFromErrno(errno, context);
    }
    // A file system without that rename (a network share): a hard link is as exclusive.
    if (link(from.c_str(), to.c_str()) != 0) return platform_linux::StatusFromErrno(errno, context);
    if (unlink(from.c_str()) != 0) {
      const int error = errno;
      unlink(to.c_str());
      return platform_linux::StatusFromErrno(error, context);
    }
    SyncFolderOf(to);
    return Status::Ok();
  }

  Status ReleaseLockFile(const std::string& path, const std::string& expected) override {
    std::string content;
    std::int64_t modified = 0;
    const Status read = ReadLockFile(path, content, modified);
    if (read.code() == ErrorCode::kNotFound) return Status::Ok();
    if (!read.ok()) return read;
    if (content != expected) {
      return Status::Failure(ErrorCode::kAlreadyExists, "suppression de " + path,
                             "le fichier n'est plus celui de ce traitement");
    }
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      return platform_linux::StatusFromErrno(errno, "suppression de " + path);
    }
    SyncFolderOf(path);
    return Status::Ok();
  }
};

}  // namespace

std::unique_ptr<RunLockPlatform> NewRunLockPlatform() { return std::make_unique<LinuxRunLockPlatform>(); }

}  // namespace classement
