// The folders where this process wrote files by other means than a LinuxFileSystem's operations
// (the settings files, through their own file system object; the engine's configuration, written
// through native paths). Every file system object of the process learns of them: on a share its
// folder sets are trusted as they stand (FolderIndex.h), and would not see such a file otherwise.
//
// Thread-safe: a writer publishes; each object asks, from its own thread, what was published since
// it last asked, and forgets those folders' sets.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace classement::platform_linux {

class OwnWrites {
 public:
  static OwnWrites& Process();

  // A file was written or removed in the native folder `folder`; returns the new generation.
  std::uint64_t Publish(const std::string& folder);
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
  // The folders published after generation `seen`, up to the present one, which `now` receives.
  // False when too many were published since to tell them (then every set is to be forgotten).
  bool Since(std::uint64_t seen, std::vector<std::string>& folders, std::uint64_t& now) const;

 private:
  static constexpr std::size_t kKept = 256;
  mutable std::mutex mutex_;
  std::deque<std::pair<std::uint64_t, std::string>> recent_;
  std::atomic<std::uint64_t> generation_{0};
};

}  // namespace classement::platform_linux
