// The objects that the windows and their handlers reach the machine through.
//
// Built once by the program's start and handed to the main window; nothing here is global. The
// struct holds references: whoever builds it keeps the objects alive for the program's life.
#pragma once

#include <string>

#include "platform/DatabaseEngine.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Numbers.h"
#include "platform/Registry.h"
#include "platform/SettingsFile.h"

namespace classement {

class RunLock;

struct Services {
  FileSystem& files;
  SettingsFiles& settings;
  Registry& registry;
  db::Engine& engine;
  Dialogs& dialogs;
  NumberFormat numbers;
  std::string program_folder;  // Windows path ending in "\"
  std::string sql_password;    // the SQL Server login password setting
  RunLock* run_lock = nullptr; // the database folder's run lock; none in some tests
};

}  // namespace classement
