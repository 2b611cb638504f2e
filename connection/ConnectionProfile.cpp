#include "connection/ConnectionProfile.h"

#include <utility>
#include <vector>

#include "connection/BDEProcs.h"
#include "connection/ProfileFiles.h"
#include "connection/VersionFile.h"
#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement {
namespace {

using namespace version_file;

constexpr char kSqlUserLine[] = "USER NAME=sa";
constexpr char kLangDriverLine[] = "LANGDRIVER=BLLT1FR0";
constexpr char kSqlSystemFolder[] = "C:\\";

std::string ReadText(SettingsFile& version_file, const char* key) {
  return version_file.ReadString(kKernelSection, key, kNoText);
}

// Read afresh for each use, as the product does: the alias and the connection get the same value.
std::string BlobSizeLine(SettingsFile& version_file) {
  return "BLOB SIZE=" +
         std::to_string(version_file.ReadInteger(kKernelSection, kBlobSizeKey, kBlobSizeDefault));
}

std::string BlobsToCacheLine(SettingsFile& version_file) {
  return "BLOBS TO CACHE=" + std::to_string(version_file.ReadInteger(
                                 kKernelSection, kBlobsToCacheKey, kBlobsToCacheDefault));
}

}  // namespace

ConnectionProfile::ConnectionProfile(ProfileEnvironment environment)
    : env_(std::move(environment)) {
  env_.program_folder = WithTrailingBackslash(env_.program_folder);
}

bool ConnectionProfile::BuildConnectionProfile(SettingsFile& version_file,
                                               const std::string& database_folder,
                                               db::Database& db1) {
  const std::string folder = WithTrailingBackslash(database_folder);

  switch (version_file.ReadInteger(kKernelSection, kDbTypeKey, kDbTypeDefault)) {
    case kDbTypeDecideFromFolder:
      kind_ = HasParadoxTables(env_.files, folder) ? StorageKind::kParadox : StorageKind::kSqlServer;
      break;
    case kDbTypeSqlServer:
      kind_ = StorageKind::kSqlServer;
      break;
    case kDbTypeParadox:
      kind_ = StorageKind::kParadox;
      break;
    default:
      break;  // an unknown kind keeps what the previous set-up decided
  }

  // Every set-up starts from scratch, also one that ends in failure: no parameter line and no alias
  // name of an earlier folder may steer this connection.
  db1.ClearParams();
  db1.SetAliasName("");

  return kind_ == StorageKind::kParadox ? BuildParadoxProfile(version_file, folder, db1)
                                        : BuildSqlServerProfile(version_file, db1);
}

bool ConnectionProfile::BuildParadoxProfile(SettingsFile& version_file,
                                            const std::string& database_folder,
                                            db::Database& db1) {
  DeleteFileIfExists(env_.files, env_.program_folder + kUsersLockFile);
  DeleteFileIfExists(env_.files, env_.program_folder + kParadoxLockFile);
  DeleteFileIfExists(env_.files, database_folder + kUsersLockFile);
  DeleteFileIfExists(env_.files, database_folder + kParadoxLockFile);

  AdjustEngineSettings(env_.configuration, env_.settings, database_folder);

  const std::string app_server_path = ReadText(version_file, kAppServerPathKey);
  if (!app_server_path.empty()) {
    // The product creates this folder on demand; a folder that cannot be made is not our concern.
    static_cast<void>(env_.files.ForceFolders(database_folder + app_server_path));
  }

  const std::string alias = ReadText(version_file, kAliasKey);
  if (!alias.empty()) {
    db1.SetAliasName(alias);
    db1.SetDatabaseName(alias);
    return true;
  }
  db1.SetDatabaseName(kParadoxAliasName);
  if (!env_.session.IsAlias(kParadoxAliasName)) {
    env_.session.AddStandardAlias(kParadoxAliasName, "", kParadoxDriverName);
  }
  // The alias carries no path of its own: the chosen folder comes with the connection.
  db1.AddParam("PATH=" + database_folder);
  return true;
}

bool ConnectionProfile::BuildSqlServerProfile(SettingsFile& version_file, db::Database& db1) {
  const std::string database_name = ReadText(version_file, kDatabaseNameKey);
  const std::string server_name = ReadText(version_file, kServerNameKey);

  for (const char* folder : {env_.program_folder.c_str(), kSqlSystemFolder}) {
    DeleteFileIfExists(env_.files, std::string(folder) + kUsersLockFile);
    DeleteFileIfExists(env_.files, std::string(folder) + kParadoxLockFile);
    DeleteFileIfExists(env_.files, std::string(folder) + kNetLockFile);
  }

  // Both folders are the engine's scratch places; one that cannot be set leaves the engine's own.
  if (!SameTextAscii(env_.session.PrivateDir(), env_.program_folder)) {
    try {
      env_.session.SetPrivateDir(env_.program_folder);
    } catch (const Failure&) {
    }
  }
  try {
    env_.session.SetNetFileDir(kSqlNetFileDir);
  } catch (const Failure&) {
  }

  if (!database_name.empty() && !server_name.empty()) {
    db1.SetDatabaseName(kSqlAliasName);
    if (!env_.session.IsAlias(kSqlAliasName)) {
      // The alias lives on in the engine's store, readable by anyone: it never holds the password.
      const std::vector<std::string> lines = {kSqlUserLine, BlobSizeLine(version_file),
                                              BlobsToCacheLine(version_file), kLangDriverLine};
      env_.session.AddAlias(kSqlAliasName, kSqlDriverName, lines);
    }
    db1.AddParam(kSqlUserLine);
    db1.AddParam("PASSWORD=" + env_.sql_password);
    db1.AddParam(BlobSizeLine(version_file));
    db1.AddParam(BlobsToCacheLine(version_file));
    db1.AddParam("DATABASE NAME=" + database_name);
    db1.AddParam("SERVER NAME=" + server_name);
    db1.AddParam(kLangDriverLine);
    return true;
  }

  const std::string alias = ReadText(version_file, kAliasKey);
  if (alias.empty()) return false;
  db1.SetAliasName(alias);
  db1.SetDatabaseName(alias);
  return true;
}

}  // namespace classement
