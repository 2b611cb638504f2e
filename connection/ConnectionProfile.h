// Preparing the connection Db1 for the product's database, without connecting it.
#pragma once

#include <string>

#include "platform/DatabaseEngine.h"
#include "platform/FileSystem.h"
#include "platform/SettingsFile.h"

namespace classement {

enum class StorageKind { kSqlServer, kParadox };

// The aliases the product's installations know their database by.
inline constexpr char kParadoxAliasName[] = "Quorvane_Paradox";
inline constexpr char kParadoxDriverName[] = "Paradox";
inline constexpr char kSqlAliasName[] = "Quorvane_SQL";
inline constexpr char kSqlDriverName[] = "MSSQL";
// The engine's lock files, left behind when a program using the engine stops abruptly.
inline constexpr char kUsersLockFile[] = "PDOXUSRS.LCK";
inline constexpr char kParadoxLockFile[] = "PARADOX.LCK";
inline constexpr char kNetLockFile[] = "PDOXUSRS.NET";
// Where the engine keeps its network-control file for a SQL Server set-up.
inline constexpr char kSqlNetFileDir[] = "C:\\";

struct ProfileEnvironment {
  FileSystem& files;
  SettingsFiles& settings;
  db::Session& session;
  db::EngineConfiguration& configuration;
  std::string program_folder;  // Windows path ending in "\"
  std::string sql_password;    // the SQL Server login password setting
};

class ConnectionProfile {
 public:
  explicit ConnectionProfile(ProfileEnvironment environment);

  // Decides the storage kind, removes stale lock files, adjusts the engine configuration (Paradox),
  // registers an alias when missing and fills Db1's alias name, database name and parameters.
  // `database_folder` is LSource's caption (a final "\" is added when missing). Every set-up starts
  // from an empty parameter list and an empty alias name, so nothing of an earlier folder steers
  // this one. True on success; false for a SQL Server version file that names neither a server
  // and database nor an alias. Throws (treated as failure) when the adjuster, the version file or
  // the engine fails; what was done until then (lock files removed, configuration adjusted, folder
  // created, alias added) stays done.
  bool BuildConnectionProfile(SettingsFile& version_file, const std::string& database_folder,
                              db::Database& db1);

  // Kept for the whole process: starts as SQL server.
  StorageKind Kind() const { return kind_; }

 private:
  bool BuildParadoxProfile(SettingsFile& version_file, const std::string& database_folder,
                           db::Database& db1);
  bool BuildSqlServerProfile(SettingsFile& version_file, db::Database& db1);

  ProfileEnvironment env_;
  StorageKind kind_ = StorageKind::kSqlServer;
};

}  // namespace classement
