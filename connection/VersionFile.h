// The product's version file VANTROPE.VER: its name, sections, keys and their defaults.
//
// The file is not wrapped by an object: the connection profile and the engine configuration
// adjuster call the settings-file operations with these names each time they need a value, so a
// value is always read afresh from the file. A text value counts as present when it is not empty;
// an integer that is missing, empty or not a number reads as the key's default.
#pragma once

namespace classement::version_file {

inline constexpr char kFileName[] = "VANTROPE.VER";

// How the database is stored and reached.
inline constexpr char kKernelSection[] = "DBKERNEL";
inline constexpr char kDbTypeKey[] = "DBType";  // integer
inline constexpr int kDbTypeDecideFromFolder = -1;
inline constexpr int kDbTypeSqlServer = 0;
inline constexpr int kDbTypeParadox = 1;
inline constexpr int kDbTypeDefault = kDbTypeDecideFromFolder;
inline constexpr char kAliasKey[] = "Alias";                // text
inline constexpr char kAppServerPathKey[] = "AppServerPath";  // text, Paradox only
inline constexpr char kDatabaseNameKey[] = "DatabaseName";  // text, SQL Server only
inline constexpr char kServerNameKey[] = "ServerName";      // text, SQL Server only
inline constexpr char kBlobSizeKey[] = "BlobSize";          // integer, SQL Server only
inline constexpr int kBlobSizeDefault = 300;
inline constexpr char kBlobsToCacheKey[] = "BlobsToCache";  // integer, SQL Server only
inline constexpr int kBlobsToCacheDefault = 10000;

// Whether the engine configuration is brought to the product's values (Paradox only).
inline constexpr char kTroublesSection[] = "Troubles";
inline constexpr char kInitBdeSettingsKey[] = "InitBDESettings";  // integer
inline constexpr int kInitBdeSettingsUnset = -1;  // the adjuster writes kInitBdeSettingsDone
inline constexpr int kInitBdeSettingsDone = 0;
inline constexpr int kInitBdeSettingsApply = 1;
inline constexpr int kInitBdeSettingsDefault = kInitBdeSettingsUnset;

// Text values are read with this fallback, so that missing and empty read alike.
inline constexpr char kNoText[] = "";

}  // namespace classement::version_file
