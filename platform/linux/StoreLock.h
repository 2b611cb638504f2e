// A lock on a store that several processes read and change (the registry file): readers share it,
// a writer holds it alone, so that a reader never sees a change half made and two writers never
// lose each other's changes. It is a flock on the store's folder, taken by every process that uses
// the store; within one process every holder of the same store shares one lock, so that a reader
// inside a change of its own goes on at once.
//
// One thread per process (the utility has one). A lock that another process keeps longer than the
// wait allowed is an error, never a hang.
#pragma once

#include <memory>
#include <string>

namespace classement::platform_linux {

class StoreLock {
 public:
  enum class Mode { kShared, kExclusive };

  // Takes the lock of the store whose native folder is `folder` in that mode, waiting at most
  // `wait_ms`; throws EStoreError naming `store` when it cannot be had.
  StoreLock(const std::string& folder, const std::string& store, Mode mode, int wait_ms = 30000);
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  ~StoreLock();

  struct State;

 private:
  std::shared_ptr<State> state_;
  Mode mode_;
};

}  // namespace classement::platform_linux
