#include "platform/linux/TemporaryFile.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/LinuxFileSystem.h"

namespace classement::platform_linux {
namespace {

// Tries before giving up on making a temporary file that a sweep leaves alone: each failure needs
// another process's sweep to land in the same instant.
constexpr int kCreateAttempts = 8;

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

TemporaryFile::~TemporaryFile() {
  if (fd_ < 0) return;
  close(fd_);
  (void)calls_.Remove(path_);
}

int TemporaryFile::Create(const std::string& native_folder) {
  folder_ = native_folder;
  int error = EAGAIN;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    path_ = Join(folder_, std::string(kTemporaryPrefix) + "XXXXXX" + kTemporarySuffix);
    int fd = -1;
    if (error = calls_.MakeTemporary(path_, static_cast<int>(sizeof(kTemporarySuffix) - 1), fd); error != 0) {
      return error;
    }
    // A sweep that locked the file first is about to remove it; one that removed it before our
    // lock leaves the name to nobody or to another file.
    struct stat held {};
    struct stat named {};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && lstat(path_.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      fd_ = fd;
      return 0;
    }
    error = EAGAIN;
    close(fd);
  }
  return error;
}

int TemporaryFile::Append(const char* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    std::size_t put = 0;
    const int error = calls_.Write(fd_, path_, data + done, size - done, put);
    if (error == EINTR) continue;
    if (error != 0) return error;
    done += put;
  }
  return 0;
}

int TemporaryFile::PlaceAt(const std::string& native_target, bool& renamed, bool replace) {
  renamed = false;
  // Synced and renamed still under the lock, so that no sweep takes the complete copy for a
  // leftover; closing afterwards loses nothing, fsync having reported any error on the data's way
  // to the disk.
  int error = calls_.SyncFile(fd_, path_);
  if (error == 0) error = replace ? calls_.Rename(path_, native_target) : calls_.RenameNoReplace(path_, native_target);
  if (error != 0) return error;  // the destructor removes the file
  renamed = true;
  close(fd_);
  fd_ = -1;
  return calls_.SyncFolder(folder_);
}

}  // namespace classement::platform_linux
