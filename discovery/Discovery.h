// Wizard step 1: finding the product's installation, choosing its database folder, opening the
// database and checking its version.
//
// LocateHostInstallation finds the installation folder (the product's App Paths key, the default
// folder, or the user's choice of its program file), repairs the key when the user had to help,
// points the engine session at the installation, preselects the database folder named by the
// product's settings file and runs the selection. SbRechercherSourceClick opens the chosen folder's
// database and, when its version is 4.30 or later, advances the wizard to its summary.
#pragma once

#include <string>

#include "connection/ConnectionProfile.h"
#include "discovery/DiscoveryWindow.h"
#include "discovery/RunLock.h"
#include "platform/DatabaseEngine.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Numbers.h"
#include "platform/Registry.h"
#include "platform/SettingsFile.h"

namespace classement {

struct DiscoveryComponents {
  DiscoveryWindow& window;
  Dialogs& dialogs;
  FileSystem& files;
  SettingsFiles& settings;
  Registry& registry;
  db::Session& session;
  db::Database& db1;
  db::Query& query1;
  ConnectionProfile& profile;
  NumberFormat numbers;
};

// The caption of LSource when no database folder is selected.
inline constexpr const char* kNoFolderSelected = "Sélectionner la base";

class Discovery {
 public:
  explicit Discovery(DiscoveryComponents components) : c_(components) {}

  // The body of wizard step 1. Errors from the registry and from setting NetFileDir are not caught:
  // they reach the default error box and step 1 goes no further.
  void LocateHostInstallation();

  // Asks for a program file and registers its folder under the App Paths key of `file_name`.
  // The chosen folder ending in "\", or empty when the user cancelled.
  std::string Localiser(const std::string& file_name, const std::string& filter,
                        const std::string& initial_dir);

  // The database folder selection and version check (the browse button's click).
  void SbRechercherSourceClick();

  // Configures Db1 for the selected folder; false when that cannot be done. Reports nothing.
  bool PrepareConnection();

  // The run lock taken on the chosen folder before anything in it is touched (none when null).
  void SetRunLock(RunLock* lock) { run_lock_ = lock; }

 private:
  void AskForInstallation();
  void SelectionFailed(bool reset_dialog_folder);

  DiscoveryComponents c_;
  std::string install_folder_;
  std::string active_database_name_;
  RunLock* run_lock_ = nullptr;
};

}  // namespace classement
