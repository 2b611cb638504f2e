// The database connection (Db1): resolves its alias at connect and opens the connection of the
// alias's driver, then registers it under its database name for the queries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/EngineCore.h"
#include "platform/DatabaseEngine.h"

namespace classement::db {

class DatabaseImpl final : public Database {
 public:
  explicit DatabaseImpl(std::shared_ptr<EngineCore> core) : core_(std::move(core)) {}
  ~DatabaseImpl() override;

  void ClearParams() override { params_.clear(); }
  void AddParam(const std::string& line) override { params_.push_back(line); }
  const std::vector<std::string>& Params() const override { return params_; }
  // Both throw EDatabaseError while connected, as a connected database cannot change its target.
  void SetAliasName(const std::string& name) override;
  std::string AliasName() const override { return alias_name_; }
  void SetDatabaseName(const std::string& name) override;
  std::string DatabaseName() const override { return database_name_; }
  bool Connected() const override { return connection_ != nullptr; }
  // Connect: an unknown alias, a missing Paradox folder, an unknown language driver or a failed
  // server login throws EDatabaseError, and the database stays disconnected.
  void SetConnected(bool connected) override;
  bool LinkLost() const override { return connection_ != nullptr && connection_->LinkLost(); }

 private:
  void Connect();
  void Disconnect();

  std::shared_ptr<EngineCore> core_;  // shared: a database may outlive the engine object
  std::vector<std::string> params_;
  std::string alias_name_;
  std::string database_name_;
  std::string registered_name_;
  std::shared_ptr<Connection> connection_;
};

}  // namespace classement::db
