// The engine's default session: aliases and the session folders.
#pragma once

#include "engine/EngineCore.h"
#include "platform/DatabaseEngine.h"

namespace classement::db {

class SessionImpl final : public Session {
 public:
  explicit SessionImpl(EngineCore& core) : core_(core) {}

  // Starts the engine when needed; a configuration that cannot be read raises EDatabaseError.
  bool IsAlias(const std::string& name) override;
  void AddStandardAlias(const std::string& name, const std::string& path, const std::string& default_driver) override;
  void AddAlias(const std::string& name, const std::string& driver, const std::vector<std::string>& lines) override;
  std::string PrivateDir() override;
  void SetPrivateDir(const std::string& folder) override;
  void SetNetFileDir(const std::string& folder) override;

 private:
  void RequireFolder(const std::string& folder, const char* what);
  EngineCore& core_;
};

}  // namespace classement::db
