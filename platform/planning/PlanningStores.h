// The registry and the settings files of a plan: reads go to the real ones, writes are told to the
// plan's log and kept in memory, and later reads see what was written.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/Registry.h"
#include "platform/SettingsFile.h"
#include "platform/planning/PlanLog.h"

namespace classement {

class PlanningRegistry final : public Registry {
 public:
  PlanningRegistry(Registry& real, PlanLog& log) : real_(real), log_(log) {}

  // A key that exists only in the plan opens like a real one; `create` never creates a real key.
  std::unique_ptr<RegistryKey> OpenKey(const std::string& path, bool create) override;

  // A key as the plan knows it: made by the plan or not, and the values written to it (by the
  // upper-cased value name: the name as written, and the value).
  struct KeyState {
    bool made = false;
    std::map<std::string, std::pair<std::string, std::string>> values;
  };

 private:
  Registry& real_;
  PlanLog& log_;
  std::map<std::string, KeyState> keys_;  // by upper-cased path without its leading "\"
};

class PlanningSettingsFiles final : public SettingsFiles {
 public:
  PlanningSettingsFiles(SettingsFiles& real, PlanLog& log) : real_(real), log_(log) {}

  std::unique_ptr<SettingsFile> Open(const std::string& path) override;

  // The values written to one file, by folded "section\key".
  using Written = std::map<std::string, int>;

 private:
  SettingsFiles& real_;
  PlanLog& log_;
  std::map<std::string, Written> files_;  // by folded Windows path
};

}  // namespace classement
