// The system calls through which the file system changes what a disk holds.
//
// LinuxFileSystem and the atomic replacement of settings files make every change to the disk
// through one of these calls, and only through them: a folder made, a temporary file made, bytes
// appended, a file's data synced, a rename, a delete, a folder synced. The real calls by default;
// a harness may put its own underneath, to watch each call as the kernel answers it (and so learn
// what reached the disk from the calls themselves, never from what the code says of itself), or to
// make one fail. Paths are native; each call returns 0 or the errno value of its failure.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <string>

namespace classement::platform_linux {

class DiskCalls {
 public:
  virtual ~DiskCalls() = default;
  // mkdir(2).
  virtual int MakeFolder(const std::string& native);
  // mkostemps(3) with O_CLOEXEC: `native` is the template ("...XXXXXX<suffix>") and becomes the
  // name made; `fd` the open file.
  virtual int MakeTemporary(std::string& native, int suffix_length, int& fd);
  // One write(2) of `data` to `fd`, the open file `native`; `put` the count written.
  virtual int Write(int fd, const std::string& native, const char* data, std::size_t size, std::size_t& put);
  // futimens(2) of the open file `native`: its access and modification times.
  virtual int SetTimes(int fd, const std::string& native, const timespec times[2]);
  // fsync(2) of a file's data.
  virtual int SyncFile(int fd, const std::string& native);
  // rename(2), replacing `to`.
  virtual int Rename(const std::string& from, const std::string& to);
  // renameat2(2) with RENAME_NOREPLACE; where the file system cannot refuse, a plain rename made
  // only when an lstat of `to` an instant before found nothing (EEXIST otherwise).
  virtual int RenameNoReplace(const std::string& from, const std::string& to);
  // Whether the last RenameNoReplace of this thread found that the file system cannot refuse (and
  // so took the lstat and the plain rename): the caller may go straight to them next time there.
  static bool LastNoReplaceUnsupported();

 protected:
  // For calls standing for a file system that cannot refuse (harnesses).
  static void SetLastNoReplaceUnsupported(bool unsupported);

 public:
  // unlink(2).
  virtual int Remove(const std::string& native);
  // rmdir(2).
  virtual int RemoveFolder(const std::string& native);
  // fsync(2) of a folder: its entries as they are now reach the disk.
  virtual int SyncFolder(const std::string& native);
};

// The real calls; what a file system uses unless told otherwise.
DiskCalls& RealDiskCalls();

}  // namespace classement::platform_linux
