/*
 * Keeps a short numbered journal of folders under a mutex, so that a reader holding an older
 * number gets the folders published since, or learns that the journal no longer reaches back to
 * it.
 */
#include "platform/linux/OwnWrites.h"

namespace classement::platform_linux {

OwnWrites& OwnWrites::Process() {
  static OwnWrites writes;
  return writes;
}

std::uint64_t OwnWrites::Publish(const std::string& folder) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::uint64_t next = generation_.load(std::memory_order_relaxed) + 1;
  recent_.emplace_back(next, folder);
  if (recent_.size() > kKept) recent_.pop_front();
  generation_.store(next, std::memory_order_release);
  return next;
}

bool OwnWrites::Since(std::uint64_t seen, std::vector<std::string>& folders, std::uint64_t& now) const {
  folders.clear();
  const std::lock_guard<std::mutex> lock(mutex_);
  now = generation_.load(std::memory_order_relaxed);
  if (now == seen) return true;
  // After 300 publications the 256 kept start at 45: a reader at 44 has missed nothing, one at 43
  // gets false.
  if (recent_.empty() || recent_.front().first > seen + 1) return false;
  for (const auto& [generation, folder] : recent_) {
    if (generation > seen) folders.push_back(folder);
  }
  return true;
}

}  // namespace classement::platform_linux
