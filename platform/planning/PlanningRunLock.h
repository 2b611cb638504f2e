// The run lock's machine calls in a plan: the facts (machine name, processes, clock) and the reads
// are the real ones, so a plan still meets the lock of a run going on; the lock files it would
// create, rename or remove change nothing on the disk and are told to the plan's log.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/RunLock.h"
#include "platform/planning/PlanLog.h"

namespace classement {

class PlanningRunLockPlatform final : public RunLockPlatform {
 public:
  PlanningRunLockPlatform(RunLockPlatform& real, PlanLog& log) : real_(real), log_(log) {}

  std::string HostName() override { return real_.HostName(); }
  std::int64_t ProcessId() override { return real_.ProcessId(); }
  bool ProcessAlive(std::int64_t pid) override { return real_.ProcessAlive(pid); }
  std::int64_t Now() override { return real_.Now(); }
  LocalTime ToLocalTime(std::int64_t seconds) override { return real_.ToLocalTime(seconds); }
  std::string PathIn(const std::string& folder, const std::string& name) override {
    return real_.PathIn(folder, name);
  }

  Status CreateLockFile(const std::string& path, const std::string& content) override;
  Status ReadLockFile(const std::string& path, std::string& content, std::int64_t& modified) override;
  Status RenameLockFile(const std::string& from, const std::string& to) override;
  Status ReleaseLockFile(const std::string& path, const std::string& expected) override;

 private:
  struct LockFile {
    std::string content;
    std::int64_t modified = 0;
  };
  // What a path holds in the plan: nullopt when the plan removed its file, else the file.
  std::optional<LockFile> Current(const std::string& path);

  RunLockPlatform& real_;
  PlanLog& log_;
  std::map<std::string, std::optional<LockFile>> overlay_;  // by native path
};

}  // namespace classement
