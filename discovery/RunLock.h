// The run lock of a database folder: one run at a time over a database's letters, whichever
// process or workstation sharing the folder starts it.
//
// The lock is the file "Classement.verrou" in the database folder, created exclusively and naming
// the machine, the process and the start time (UTF-8, one key=value line each, and a token of the
// run's own so that two runs never write the same text). It is taken once the folder is chosen and
// before anything in the folder is read or changed, held until the program ends, and removed then
// only when it is still this run's file.
//
// A lock file found in place is judged:
//   - held: its run may still be going on. Always so when its process runs on this machine, or it
//     belongs to another machine and is less than a day old; also when it cannot be read or makes
//     no sense (an unknown run), unless the file itself was last written more than a day ago;
//   - stale: its process is gone on this machine (same machine name, no process of that id), or it
//     is more than a day old. The user may take it over.
// A takeover first claims the stale file: it creates exclusively a file named from the stale
// file's content, which only one taker at a time can do. The claimant checks that the lock is
// still the file judged, sets it aside, creates the lock anew exclusively, then removes what it
// set aside and its claim. A taker that finds the lock changed since it judged it (another taker,
// or a new run, came first) takes nothing and judges again.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/RunLock.h"
#include "platform/Status.h"

namespace classement {

inline constexpr const char* kRunLockFileName = "Classement.verrou";
inline constexpr std::int64_t kRunLockStaleAfterSeconds = 24 * 60 * 60;

// What a lock file says of the run that wrote it.
struct RunLockHolder {
  bool readable = false;    // the file named a machine, a process and a start time
  std::string host;
  std::int64_t pid = 0;
  std::int64_t started = 0;   // seconds since 1970 UTC
  std::int64_t modified = 0;  // the file's own time
  std::string content;        // the file's bytes, as judged
};

// The file's content for a run.
std::string RunLockContent(const std::string& host, std::int64_t pid, std::int64_t started,
                           const std::string& token);
// Reads that content back; `readable` false when something is missing or malformed.
RunLockHolder ParseRunLock(const std::string& content);

class RunLock {
 public:
  enum class State {
    kTaken,   // this run holds the lock
    kHeld,    // another run holds it
    kStale,   // another run's lock that may be taken over (TakeOver)
    kFailed,  // the lock file could not be created or read (failure says why)
    kNoFolder,  // no folder bears that path: there is nothing to lock, nor to touch
  };
  struct Outcome {
    State state = State::kFailed;
    RunLockHolder holder;  // for kHeld and kStale
    bool process_gone = false;  // kStale: its process is gone on this machine (else: too old)
    std::string lock_path;      // the lock file's Windows path
    Status failure;             // for kFailed
  };

  RunLock(RunLockPlatform& platform, FileSystem& files);
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Takes the lock of the database folder `folder` (a Windows path ending in "\"). A lock this run
  // already holds on that folder is kept; one held on another folder is let go first.
  Outcome Acquire(const std::string& folder);
  // Takes over the stale lock that Acquire judged (`judged`), unless it changed meanwhile: then
  // the outcome of judging it again.
  Outcome TakeOver(const std::string& folder, const Outcome& judged);
  // Removes this run's lock file if it is still ours; nothing when none is held.
  void Release();

  RunLockPlatform& Platform() { return platform_; }
  bool Holds() const { return !held_native_.empty(); }
  const std::string& HeldFolder() const { return held_folder_; }

  // Set by the program when the lock of the chosen folder was refused: the run ends there.
  void SetRefused() { refused_ = true; }
  bool Refused() const { return refused_; }

 private:
  Outcome Judge(const std::string& native_path, const std::string& lock_path);
  Outcome TryCreate(const std::string& folder, const std::string& native_path, const std::string& lock_path);

  RunLockPlatform& platform_;
  FileSystem& files_;
  const std::int64_t started_;
  const std::string token_;
  std::string held_folder_;   // the Windows folder whose lock this run holds
  std::string held_native_;   // its lock file's native path
  std::string held_content_;
  bool refused_ = false;
};

// The exchange with the user around Acquire: the lock is taken at once when free; a stale lock
// is offered for takeover by a confirmation; a held lock, a declined takeover or a lock that cannot
// be created end in an error box and mark the lock refused. True when this run holds the lock of
// `folder`; false also, silently and without refusal, when no folder bears that path.
bool LockDatabaseFolder(RunLock& lock, Dialogs& dialogs, const std::string& folder);

// The texts, for the exchange and its tests.
std::string RunLockHeldMessage(RunLockPlatform& platform, const RunLock::Outcome& outcome);
std::string RunLockStaleQuestion(RunLockPlatform& platform, const RunLock::Outcome& outcome);
std::string RunLockFailedMessage(const RunLock::Outcome& outcome);

}  // namespace classement
