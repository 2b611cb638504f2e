// Our own database engine behind platform/DatabaseEngine.h: Paradox folders read by our own SQL
// layer, SQL Server reached through ODBC.
//
// Where things live:
//   - The engine's configuration file (records such as \SYSTEM\INIT\, \DRIVERS\PARADOX\INIT\,
//     \DRIVERS\MSSQL\INIT\ and one pair per alias, \DATABASES\<name>\DB INFO\ and ...\DB OPEN\) is
//     a Windows path of the emulated machine, the engine's system configuration. It is
//     EngineSettings::config_file; DefaultEngineSettings() takes it from the environment variable
//     CLASSEMENT_ENGINE_CONFIG when set and not empty, else "C:\ProgramData\Classement\engine.cfg".
//     The file is created with default values when the engine first starts and does not find it.
//   - The session's private folder starts as EngineSettings::private_dir (the application passes
//     its program folder; empty stands for the working folder).
// The engine starts on Init() or on the first use of its session or of a connection, and stops on
// Exit(). Aliases, once added, are kept in the configuration file; nothing removes one.
#pragma once

#include <memory>
#include <string>

#include "platform/DatabaseEngine.h"
#include "platform/FileSystem.h"

namespace classement::db {

struct EngineSettings {
  std::string config_file;  // Windows path of the configuration file
  std::string private_dir;  // Windows path; what PrivateDir() answers before any SetPrivateDir
};

inline constexpr const char* kDefaultConfigFile = "C:\\ProgramData\\Classement\\engine.cfg";
inline constexpr const char* kConfigFileVariable = "CLASSEMENT_ENGINE_CONFIG";

// The configuration file from CLASSEMENT_ENGINE_CONFIG, else kDefaultConfigFile; private_dir empty.
EngineSettings DefaultEngineSettings();

// The engine over `files`, which must outlive the engine and every database and query it made
// (those may outlive the engine object itself). Never throws; failures come with use.
std::unique_ptr<Engine> NewEngine(FileSystem& files, EngineSettings settings);

}  // namespace classement::db
