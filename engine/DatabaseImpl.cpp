/*
 * Connects a database by its alias and makes the connection known to the engine core. Connect
 * looks up the alias, lays the connection lines over its parameters, opens a Paradox folder or an
 * ODBC server depending on the driver, then registers the result under a name that Disconnect
 * later uses to withdraw it. Names and parameters must therefore be set before connecting, and
 * both name setters refuse a change while connected.
 */
#include "engine/DatabaseImpl.h"

#include "engine/config/LanguageDrivers.h"
#include "engine/odbc/OdbcConnection.h"
#include "engine/paradoxsql/ParadoxConnection.h"
#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement::db {
namespace {

// The first field of that name wins. A missing parameter and an empty one both give empty text, so
// callers cannot tell them apart.
std::string ParamValue(const std::vector<ConfigField>& params, const std::string& name) {
  for (const ConfigField& field : params) {
    if (SameTextAscii(field.name, name)) return field.value;
  }
  return {};
}

// The code page for Paradox tables that name none, from the configured language driver.
int DefaultCodePage(const ConfigDocument& config) {
  std::string driver = config.Value("\\DRIVERS\\PARADOX\\INIT\\", "LANGDRIVER").value_or("");
  // An empty setting counts as absent: the Paradox driver's own is tried first, then the
  // system-wide one, then 1252. A driver that is named but unknown raises an error instead, since
  // a wrong code page would garble accented letters.
  if (driver.empty()) driver = config.Value("\\SYSTEM\\INIT\\", "LANGDRIVER").value_or("");
  if (driver.empty()) return 1252;
  const std::optional<int> code_page = LanguageDriverCodePage(driver);
  if (!code_page) {
    throw EDatabaseError("Pilote de langue inconnu dans la configuration du moteur : '" + driver + "'");
  }
  return *code_page;
}

}  // namespace

DatabaseImpl::~DatabaseImpl() { Disconnect(); }

void DatabaseImpl::SetAliasName(const std::string& name) {
  if (Connected()) throw EDatabaseError("Impossible de changer l'alias d'une base connectée");
  alias_name_ = name;
}

void DatabaseImpl::SetDatabaseName(const std::string& name) {
  if (Connected()) throw EDatabaseError("Impossible de changer le nom d'une base connectée");
  database_name_ = name;
}

void DatabaseImpl::SetConnected(bool connected) {
  if (connected && !Connected()) Connect();
  // Asking for the state already in force does nothing, as Disconnect returns at once without a
  // connection.
  if (!connected) Disconnect();
}

void DatabaseImpl::Connect() {
  // The alias name takes precedence for the lookup, the database name for the registration below.
  // With alias A and database name B, A is looked up and B registered; if just one is set, it
  // serves for both.
  const std::string alias_name = alias_name_.empty() ? database_name_ : alias_name_;
  if (alias_name.empty()) throw EDatabaseError("Aucun alias ni nom de base pour la connexion");
  const std::optional<AliasInfo> alias = core_->FindAlias(alias_name);
  if (!alias) throw EDatabaseError("Alias inconnu : '" + alias_name + "'");

  // Each connection line replaces the alias's parameter of that name; a name the alias does not
  // have changes nothing, except the password, which no alias ever holds.
  std::vector<ConfigField> params = alias->params;
  std::string password;
  // Lines are applied in order, so the last of two lines for the same parameter wins. A line that
  // does not split into name and value is skipped.
  for (const std::string& line : params_) {
    const std::optional<ConfigField> field = SplitParamLine(line);
    if (!field) continue;
    if (SameTextAscii(field->name, "PASSWORD")) {
      password = field->value;
      continue;
    }
    for (ConfigField& existing : params) {
      if (SameTextAscii(existing.name, field->name)) existing.value = field->value;
    }
  }

  const ConfigDocument config = core_->LoadConfig();
  std::shared_ptr<Connection> connection;
  // Driver names are compared exactly, case included.
  if (alias->driver == "STANDARD") {
    const std::string folder = ParamValue(params, "PATH");
    if (folder.empty()) throw EDatabaseError("L'alias '" + alias->name + "' ne désigne aucun dossier (PATH)");
    if (!core_->Files().FolderExists(folder)) {
      throw EDatabaseError("Dossier de la base introuvable : " + folder);
    }
    connection = OpenParadoxConnection(core_->Files(), WithTrailingBackslash(folder), DefaultCodePage(config));
  } else if (alias->driver == "MSSQL") {
    OdbcLogin login;
    login.server = ParamValue(params, "SERVER NAME");
    login.database = ParamValue(params, "DATABASE NAME");
    login.user = ParamValue(params, "USER NAME");
    login.password = password;
    connection = OpenOdbcConnection(OdbcDriverSettings::FromConfig(config), login);
  } else {
    throw EDatabaseError("Pilote de l'alias '" + alias->name + "' non pris en charge : " + alias->driver);
  }
  const std::string name = database_name_.empty() ? alias_name : database_name_;
  // Reached only after the connection has opened. The members are set after registration, so an
  // exception up to here leaves this object unconnected.
  core_->Register(name, connection);
  registered_name_ = name;
  connection_ = std::move(connection);
}

void DatabaseImpl::Disconnect() {
  if (!connection_) return;
  // Uses the name kept at registration, rather than working it out again from the alias and
  // database names.
  core_->Unregister(registered_name_);
  registered_name_.clear();
  connection_.reset();
}

}  // namespace classement::db
