// A file of the utility's own written a piece at a time (the run's report and journal), by its
// native path, like the other files of the prefix (Platform.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace classement {

class AppendFile {
 public:
  virtual ~AppendFile() = default;
  // Writes the bytes at the end of the file, all of them (the system holds them: a process that
  // dies afterwards loses none). 0, or the system's error code (errno, or GetLastError on Windows);
  // after an error the bytes may be partly written.
  virtual int Append(std::string_view bytes) = 0;
  // Makes everything appended so far reach the disk, and the file's own name with the first call;
  // 0 or the system's error code.
  virtual int Sync() = 0;
};

// Hands `pending` to the file (then empties it) and, with `sync`, makes it reach the disk: 0 or the
// system's error code of the first call that failed.
inline int HandOver(AppendFile& file, std::string& pending, bool sync) {
  int error = pending.empty() ? 0 : file.Append(pending);
  pending.clear();
  if (error == 0 && sync) error = file.Sync();
  return error;
}

// Creates a new file for appending, refusing a name that is taken (IsAlreadyExistsError); its folder
// must exist. Null with `error` set when it cannot be created.
std::unique_ptr<AppendFile> CreateAppendFileAt(const std::string& native_path, int& error);
// Whether such a code means that the name is taken.
bool IsAlreadyExistsError(int error);

// Creates a native folder and its missing parents; 0 when it exists afterwards, or the system's
// error code.
int MakeFoldersAt(const std::string& native_path);

// The native path of `name` in the native folder `folder`.
std::string NativeChild(const std::string& folder, const std::string& name);

}  // namespace classement
