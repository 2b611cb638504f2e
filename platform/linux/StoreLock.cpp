#include "platform/linux/StoreLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

#include "platform/Errors.h"
#include "platform/linux/NativeErrors.h"

namespace classement::platform_linux {

struct StoreLock::State {
  int fd = -1;
  int shared = 0;     // holders in this process
  int exclusive = 0;
  ~State() {
    if (fd >= 0) close(fd);
  }
};

namespace {

// The stores this process holds, by folder.
std::map<std::string, std::weak_ptr<StoreLock::State>>& Held() {
  static std::map<std::string, std::weak_ptr<StoreLock::State>> held;
  return held;
}

// flock that gives up after `wait_ms`; 0 or the errno value (EWOULDBLOCK when the wait ran out).
int LockWithin(int fd, int operation, int wait_ms) {
  // A conversion between shared and exclusive may let go of the lock for an instant.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    if (flock(fd, operation | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

[[noreturn]] void Busy(const std::string& store, int error) {
  if (error == EWOULDBLOCK) {
    throw EStoreError("La base de registre " + store +
                      " est occupée par un autre programme ; réessayez dans quelques instants.");
  }
  throw EStoreError("Impossible de verrouiller la base de registre " + store + " : " + DescribeErrno(error));
}

}  // namespace

StoreLock::StoreLock(const std::string& folder, const std::string& store, Mode mode, int wait_ms) : mode_(mode) {
  auto& held = Held();
  state_ = held[folder].lock();
  if (!state_) {
    state_ = std::make_shared<State>();
    state_->fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (state_->fd < 0) {
      // No folder, no store to share: a read finds it empty and a write says why it cannot be made.
      if (errno == ENOENT || errno == ENOTDIR) return;
      Busy(store, errno);
    }
    held[folder] = state_;
  }
  State& s = *state_;
  if (mode == Mode::kExclusive) {
    if (s.exclusive == 0) {
      if (const int error = LockWithin(s.fd, LOCK_EX, wait_ms); error != 0) {
        // A shared hold of this process's is kept as it was.
        if (s.shared > 0) (void)LockWithin(s.fd, LOCK_SH, wait_ms);
        Busy(store, error);
      }
    }
    ++s.exclusive;
  } else {
    if (s.exclusive == 0 && s.shared == 0) {
      if (const int error = LockWithin(s.fd, LOCK_SH, wait_ms); error != 0) Busy(store, error);
    }
    ++s.shared;
  }
}

StoreLock::~StoreLock() {
  State& s = *state_;
  if (s.fd < 0) return;
  if (mode_ == Mode::kExclusive) {
    if (--s.exclusive == 0) {
      // Back to what the other holders of this process need.
      if (s.shared > 0) {
        (void)LockWithin(s.fd, LOCK_SH, 30000);
      } else {
        flock(s.fd, LOCK_UN);
      }
    }
  } else if (--s.shared == 0 && s.exclusive == 0) {
    flock(s.fd, LOCK_UN);
  }
}

}  // namespace classement::platform_linux
