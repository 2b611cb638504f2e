// The one way this back end writes a file that must appear whole or not at all: the bytes go to a
// temporary name ("~classement-XXXXXX.tmp") in the folder of the file they will become, reach the
// disk, and the temporary file is renamed over the target; the folder is then synced so that the
// new name is durable too.
//
// The temporary file is locked (flock) from its creation until it is closed: a sweep of leftovers
// (AtomicFile.h) removes only the temporary files it can lock, those of a writer that died. A
// sweep in another process may still take a file in the instant between its creation and its
// lock; the lock is therefore checked, and the name checked to still be this file's, before a
// byte is written, and a new name made when either fails.
#pragma once

#include <string>

#include "platform/linux/DiskCalls.h"

namespace classement::platform_linux {

class TemporaryFile {
 public:
  explicit TemporaryFile(DiskCalls& calls) : calls_(calls) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  // A file never placed is closed and removed.
  ~TemporaryFile();

  // Makes the file in `native_folder`, open for writing and locked; 0 or the errno value.
  int Create(const std::string& native_folder);
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Appends the bytes; 0 or the errno value.
  int Append(const char* data, std::size_t size);

  // Syncs the data, renames the file over `native_target` (replacing it, unless `replace` is false:
  // then EEXIST when a file bears that name) and closes it; then syncs the folder. 0 or the errno
  // value of the step that failed. `renamed` tells whether the rename was done: after a failed
  // folder sync the file is complete under the target's name, but its name may not be durable yet.
  int PlaceAt(const std::string& native_target, bool& renamed, bool replace = true);

 private:
  DiskCalls& calls_;
  std::string folder_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace classement::platform_linux
