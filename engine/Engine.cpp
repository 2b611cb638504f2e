/*
 * Assembles the engine around one shared core, which holds the configuration access, the session
 * folders and the registry of open connections. Databases and queries share ownership of that
 * core, so it lives as long as the last of them, while the session and the configuration calls
 * work through a plain reference to it. Tables need nothing from the core and stand alone.
 */
#include "engine/Engine.h"

#include <cstdlib>

#include "engine/ConfigurationCalls.h"
#include "engine/DatabaseImpl.h"
#include "engine/EngineCore.h"
#include "engine/QueryImpl.h"
#include "engine/SessionImpl.h"

namespace classement::db {
namespace {

// The utility never opens a table component: it only names its database and closes it.
class TableImpl final : public Table {
 public:
  void SetDatabaseName(const std::string& name) override { database_name_ = name; }
  void Close() override {}

 private:
  std::string database_name_;
};

class EngineImpl final : public Engine {
 public:
  EngineImpl(FileSystem& files, EngineSettings settings)
      : core_(std::make_shared<EngineCore>(files, std::move(settings))), session_(*core_), configuration_(*core_) {}

  Session& DefaultSession() override { return session_; }
  std::unique_ptr<Database> NewDatabase() override { return std::make_unique<DatabaseImpl>(core_); }
  std::unique_ptr<Query> NewQuery() override { return std::make_unique<QueryImpl>(core_); }
  std::unique_ptr<Table> NewTable() override { return std::make_unique<TableImpl>(); }
  EngineConfiguration& Configuration() override { return configuration_; }

 private:
  // Must stay declared before the two members below: members are built in declaration order, and
  // both are initialised from *core_.
  std::shared_ptr<EngineCore> core_;
  SessionImpl session_;
  ConfigurationCalls configuration_;
};

}  // namespace

EngineSettings DefaultEngineSettings() {
  EngineSettings settings;
  const char* configured = std::getenv(kConfigFileVariable);
  settings.config_file = (configured != nullptr && *configured != '\0') ? configured : kDefaultConfigFile;
  return settings;
}

std::unique_ptr<Engine> NewEngine(FileSystem& files, EngineSettings settings) {
  return std::make_unique<EngineImpl>(files, std::move(settings));
}

}  // namespace classement::db
