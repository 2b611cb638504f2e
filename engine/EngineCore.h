// The state every component of one engine shares: the file system, the configuration file, the
// running flag, the session folders and the connected databases by name.
//
// The configuration is read from the file afresh for each operation and saved at once after each
// change, so that the configuration calls (which hold their own copy between open and close) and
// the session never overwrite each other's work.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Connection.h"
#include "engine/Engine.h"
#include "engine/config/ConfigFile.h"
#include "platform/FileSystem.h"

namespace classement::db {

// An alias as the configuration file keeps it.
struct AliasInfo {
  std::string name;
  std::string driver;               // "STANDARD" (Paradox folder) or "MSSQL"
  std::vector<ConfigField> params;  // the alias's own parameters, in order; never a password
};

class EngineCore {
 public:
  EngineCore(FileSystem& files, EngineSettings settings);

  FileSystem& Files() { return files_; }
  const std::string& ConfigPath() const { return settings_.config_file; }

  bool Running() const { return running_; }
  // Starts the engine: creates the configuration file with its defaults when missing and checks
  // that it can be read. Throws EDatabaseError (a malformed file names the line) and then stays
  // stopped.
  void Start();
  void Stop() { running_ = false; }
  void EnsureStarted() {
    if (!running_) Start();
  }

  // The current configuration (starting the engine when needed); throws EDatabaseError.
  ConfigDocument LoadConfig();
  void SaveConfig(const ConfigDocument& document);

  // Aliases, matched without regard to case of a to z. FindAlias: nullopt when unknown.
  std::optional<AliasInfo> FindAlias(const std::string& name);
  // Throws EDatabaseError for a name that cannot be stored, an existing name or an unknown driver.
  // Any PASSWORD line is dropped: a secret is never written to the configuration.
  void AddAlias(const std::string& name, const std::string& driver, const std::vector<std::string>& lines);

  // Session folders (Windows paths).
  std::string private_dir;
  std::string net_dir;

  // Connected databases by database name (case-insensitive). Register throws EDatabaseError when
  // another open database already has the name.
  void Register(const std::string& name, const std::shared_ptr<Connection>& connection);
  void Unregister(const std::string& name);
  // nullptr when no connected database has that name.
  std::shared_ptr<Connection> FindConnection(const std::string& name);

 private:
  FileSystem& files_;
  EngineSettings settings_;
  ConfigFile config_;
  bool running_ = false;
  std::map<std::string, std::weak_ptr<Connection>> connections_;  // by upper-cased name
};

// Splits "NAME=value" at the first "="; nullopt without "=" or with an empty name.
std::optional<ConfigField> SplitParamLine(const std::string& line);

}  // namespace classement::db
