// What a run lock needs of the machine: one small file created exclusively in a shared folder, and
// the facts that tell whether the run that wrote it is still there (this machine's name, process
// ids, the clock).
//
// The rules of a lock held across processes and across machines that share the folder live above
// this interface (discovery/RunLock.h); each back end only makes these calls with the system's own
// primitives. Paths here are native paths (FileSystem::NativePathOfFolder gives the folder). No call
// throws; file calls report through a Status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Status.h"

namespace classement {

// A calendar time as the machine's user reads it (local time).
struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
};

class RunLockPlatform {
 public:
  virtual ~RunLockPlatform() = default;

  // This machine's name as the network knows it ("CABINET-2"); never empty ("?" when the system
  // cannot tell).
  virtual std::string HostName() = 0;
  // This process's id.
  virtual std::int64_t ProcessId() = 0;
  // Whether a process with that id runs on this machine now. A process that cannot be queried for
  // lack of rights still counts as running.
  virtual bool ProcessAlive(std::int64_t pid) = 0;
  // Seconds since 1970-01-01 UTC.
  virtual std::int64_t Now() = 0;
  // That instant in the user's local time.
  virtual LocalTime ToLocalTime(std::int64_t seconds) = 0;

  // The native path of `name` in the native folder `folder`.
  virtual std::string PathIn(const std::string& folder, const std::string& name) = 0;

  // Creates the file exclusively (fails with kAlreadyExists when anything bears the name), writes
  // `content`, and makes it reach the disk. On failure nothing is left under the name. The file
  // stays held by this process until ReleaseLockFile: on Windows no other process can rename or delete
  // it meanwhile.
  virtual Status CreateLockFile(const std::string& path, const std::string& content) = 0;

  // The file's content and its last modification time (seconds since 1970 UTC). kNotFound when no
  // file bears the name.
  virtual Status ReadLockFile(const std::string& path, std::string& content, std::int64_t& modified) = 0;

  // Renames `from` to `to` in the same folder, never replacing: kAlreadyExists when `to` exists,
  // kNotFound when `from` does not, kAccessDenied when its holder keeps it (Windows).
  virtual Status RenameLockFile(const std::string& from, const std::string& to) = 0;

  // Lets go of a file this process created (nothing when it holds none by that path), then deletes
  // it only when it still holds exactly `expected`. Success also when the file is already gone;
  // kAlreadyExists (and nothing deleted) when it holds something else.
  virtual Status ReleaseLockFile(const std::string& path, const std::string& expected) = 0;
};

// The back end of this build.
std::unique_ptr<RunLockPlatform> NewRunLockPlatform();

}  // namespace classement
