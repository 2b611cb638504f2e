/*
 * Hands each disk change to the system and returns its outcome as 0 or the errno value, so callers
 * need not read errno themselves. The objects keep no state. What one call leaves for a later one
 * is a per-thread flag, cleared at the start of RenameNoReplace and set when it has to fall back
 * to a plain rename.
 */
#include "platform/linux/DiskCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace classement::platform_linux {

int DiskCalls::MakeFolder(const std::string& native) {
  return mkdir(native.c_str(), 0777) == 0 ? 0 : errno;
}

int DiskCalls::MakeTemporary(std::string& native, int suffix_length, int& fd) {
  // The X's are overwritten in the string's own buffer, its length unchanged; a template ending in
  // "XXXXXX.tmp" needs a suffix_length of 4.
  fd = mkostemps(native.data(), suffix_length, O_CLOEXEC);
  return fd >= 0 ? 0 : errno;
}

int DiskCalls::Write(int fd, const std::string& /*native*/, const char* data, std::size_t size,
                     std::size_t& put) {
  // A short write also returns 0, with `put` below `size`: the caller has to send the rest.
  put = 0;
  const ssize_t written = write(fd, data, size);
  if (written < 0) return errno;
  put = static_cast<std::size_t>(written);
  return 0;
}

int DiskCalls::SetTimes(int fd, const std::string& /*native*/, const timespec times[2]) {
  return futimens(fd, times) == 0 ? 0 : errno;
}

int DiskCalls::SyncFile(int fd, const std::string& /*native*/) { return fsync(fd) == 0 ? 0 : errno; }

int DiskCalls::Rename(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

namespace {
thread_local bool no_replace_unsupported = false;
}  // namespace

bool DiskCalls::LastNoReplaceUnsupported() { return no_replace_unsupported; }

void DiskCalls::SetLastNoReplaceUnsupported(bool unsupported) { no_replace_unsupported = unsupported; }

int DiskCalls::RenameNoReplace(const std::string& from, const std::string& to) {
  no_replace_unsupported = false;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  no_replace_unsupported = true;
  // A file system that cannot refuse (FUSE shares, some network ones): the name is taken only when
  // it was free an instant before, never over a file known to be there.
  struct stat there {};
  // lstat does not follow links, so a dangling link at `to` still counts as a taken name.
  if (lstat(to.c_str(), &there) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int DiskCalls::Remove(const std::string& native) { return unlink(native.c_str()) == 0 ? 0 : errno; }

int DiskCalls::RemoveFolder(const std::string& native) { return rmdir(native.c_str()) == 0 ? 0 : errno; }

int DiskCalls::SyncFolder(const std::string& native) {
  const int fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // errno is saved before close, which could overwrite it.
  const int error = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return error;
}

DiskCalls& RealDiskCalls() {
  static DiskCalls real;
  return real;
}

}  // namespace classement::platform_linux
