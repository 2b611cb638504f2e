/*
 * Keeps the aliases and the open connections that the sessions, databases and queries of one
 * engine share. Alias operations load the configuration into a document and work on that copy; an
 * addition then writes the whole document back. Connections are held weakly under their
 * upper-cased names, so the registry does not keep one alive, and a lookup shares ownership with
 * its caller.
 */
#include "engine/EngineCore.h"

#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement::db {
namespace {

std::string AliasInfoPath(const std::string& name) { return "\\DATABASES\\" + name + "\\DB INFO\\"; }
std::string AliasOpenPath(const std::string& name) { return "\\DATABASES\\" + name + "\\DB OPEN\\"; }

// The driver record names of the configuration, from what callers pass ("Paradox", "MSSQL").
std::optional<std::string> DriverKey(const std::string& driver) {
  const std::string upper = AsciiUpperCase(driver);
  // Two names for one driver: its parameters live in the PARADOX record, while AddAlias writes
  // STANDARD as the TYPE of the alias.
  if (upper == "PARADOX" || upper == "STANDARD") return "PARADOX";
  if (upper == "MSSQL") return "MSSQL";
  return std::nullopt;
}

void CheckAliasName(const std::string& name) {
  // The name becomes one level of a section header such as [\DATABASES\name\DB INFO\]. A backslash
  // in it would add a level, and a bracket or line break would spoil the header line.
  if (name.empty() || name.find_first_of("\\]=\r\n") != std::string::npos || name.front() == ' ' ||
      name.back() == ' ') {
    throw EDatabaseError("Nom d'alias invalide : '" + name + "'");
  }
}

}  // namespace

std::optional<ConfigField> SplitParamLine(const std::string& line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos || equals == 0) return std::nullopt;
  return ConfigField{line.substr(0, equals), line.substr(equals + 1)};
}

EngineCore::EngineCore(FileSystem& files, EngineSettings settings)
    : files_(files), settings_(std::move(settings)), config_(files_, settings_.config_file) {
  private_dir = settings_.private_dir;
}

void EngineCore::Start() {
  if (!config_.Exists()) {
    config_.Save(ConfigDocument::Defaults());
  } else {
    (void)config_.Load();
  }
  // Set last: when Save or Load throws, the flag stays false and the next EnsureStarted tries
  // again.
  running_ = true;
}

ConfigDocument EngineCore::LoadConfig() {
  EnsureStarted();
  // Removed while the engine runs: start again from the defaults rather than fail every call.
  if (!config_.Exists()) config_.Save(ConfigDocument::Defaults());
  return config_.Load();
}

void EngineCore::SaveConfig(const ConfigDocument& document) { config_.Save(document); }

std::optional<AliasInfo> EngineCore::FindAlias(const std::string& name) {
  // Such a name cannot be part of a stored path, so it is answered as unknown without starting the
  // engine or reading the file.
  if (name.empty() || name.find_first_of("\\]\r\n") != std::string::npos) return std::nullopt;
  const ConfigDocument document = LoadConfig();
  const ConfigRecord* info = document.Find(AliasInfoPath(name));
  if (info == nullptr) return std::nullopt;
  AliasInfo alias;
  // A record without NAME answers with the caller's spelling, and one without TYPE counts as
  // STANDARD. A missing DB OPEN record leaves the parameters empty.
  alias.name = document.Value(AliasInfoPath(name), "NAME").value_or(name);
  alias.driver = AsciiUpperCase(document.Value(AliasInfoPath(name), "TYPE").value_or("STANDARD"));
  if (const ConfigRecord* open = document.Find(AliasOpenPath(name))) alias.params = open->fields;
  return alias;
}

void EngineCore::AddAlias(const std::string& name, const std::string& driver, const std::vector<std::string>& lines) {
  CheckAliasName(name);
  const std::optional<std::string> key = DriverKey(driver);
  if (!key) throw EDatabaseError("Pilote de base de données inconnu : '" + driver + "'");
  // From here on the changes are made to this copy, and the file is written only by the last
  // statement. A duplicate alias or a bad line throws before that and leaves the file as it was.
  ConfigDocument document = LoadConfig();
  if (document.Find(AliasInfoPath(name)) != nullptr) {
    throw EDatabaseError("L'alias '" + name + "' existe déjà");
  }
  // A new alias starts with every parameter its driver knows, so that the connection's own lines
  // can later replace them by name.
  // A configuration edited by hand may lack the driver's record: the built-in one stands in, or
  // the connection's SERVER NAME and DATABASE NAME lines would find nothing to replace.
  const std::string driver_path = "\\DRIVERS\\" + *key + "\\DB OPEN\\";
  std::vector<ConfigField> params;
  if (const ConfigRecord* defaults = document.Find(driver_path)) {
    params = defaults->fields;
  } else {
    const ConfigDocument built_in = ConfigDocument::Defaults();
    if (const ConfigRecord* record = built_in.Find(driver_path)) params = record->fields;
  }
  for (const std::string& line : lines) {
    std::optional<ConfigField> field = SplitParamLine(line);
    if (!field) throw EDatabaseError("Paramètre d'alias invalide : '" + line + "'");
    if (AsciiUpperCase(field->name) == "PASSWORD") continue;
    bool replaced = false;
    // For an MSSQL alias, the line "server name=SRV1" finds the default SERVER NAME despite the
    // case and changes only its value, so the driver's spelling and order are kept. A name the
    // driver does not list is appended, and a later line with the same name replaces the earlier
    // value.
    for (ConfigField& existing : params) {
      if (SameTextAscii(existing.name, field->name)) {
        existing.value = field->value;
        replaced = true;
      }
    }
    if (!replaced) params.push_back(std::move(*field));
  }
  document.Replace(AliasInfoPath(name), {{"NAME", name}, {"TYPE", *key == "PARADOX" ? "STANDARD" : *key}});
  document.Replace(AliasOpenPath(name), std::move(params));
  SaveConfig(document);
}

void EngineCore::Register(const std::string& name, const std::shared_ptr<Connection>& connection) {
  const std::string key = AsciiUpperCase(name);
  auto found = connections_.find(key);
  // An entry whose connection has already been destroyed does not block the name; it is simply
  // overwritten.
  if (found != connections_.end() && !found->second.expired()) {
    throw EDatabaseError("Une base nommée '" + name + "' est déjà ouverte");
  }
  connections_[key] = connection;
}

void EngineCore::Unregister(const std::string& name) { connections_.erase(AsciiUpperCase(name)); }

std::shared_ptr<Connection> EngineCore::FindConnection(const std::string& name) {
  auto found = connections_.find(AsciiUpperCase(name));
  if (found == connections_.end()) return nullptr;
  // lock() gives nullptr once the connection is gone, so a leftover entry looks the same to the
  // caller as an unknown name.
  return found->second.lock();
}

}  // namespace classement::db
