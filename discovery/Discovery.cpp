#include "discovery/Discovery.h"

#include <exception>
#include <optional>

#include "discovery/Texts.h"
#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement {

namespace {

std::string ProgramKeyPath() { return std::string(texts::kAppPathsKey) + texts::kProgramFile; }

// Registers a program's folder under its App Paths key: the default value names the program file,
// "Path" the folder. Registry errors are not caught here.
void RegisterProgram(Registry& registry, const std::string& file_name, const std::string& folder) {
  auto key = registry.OpenKey(std::string(texts::kAppPathsKey) + file_name, /*create=*/true);
  if (!key) throw EStoreError("La clé du registre de " + file_name + " ne peut pas être créée");
  key->WriteString("", folder + file_name);
  key->WriteString("Path", folder);
}

}  // namespace

void Discovery::LocateHostInstallation() {
  install_folder_.clear();

  if (auto key = c_.registry.OpenKey(ProgramKeyPath(), /*create=*/false)) {
    install_folder_ = WithTrailingBackslash(key->ReadString("Path"));
    key.reset();
    if (!c_.files.FileExists(install_folder_ + texts::kProgramFile)) {
      c_.dialogs.ShowMessage(MessageKind::kError, std::string(texts::kProgramMoved) +
                                                      install_folder_ + "\r\r" +
                                                      texts::kChangeConfiguration);
      AskForInstallation();
    }
  } else {
    const std::string default_program = std::string(texts::kDefaultInstallFolder) +
                                        texts::kProgramFile;
    if (c_.files.FileExists(default_program) &&
        c_.dialogs.Confirm(texts::kFoundInDefaultFolder)) {
      install_folder_ = texts::kDefaultInstallFolder;
      RegisterProgram(c_.registry, texts::kProgramFile, install_folder_);
    } else {
      c_.dialogs.ShowMessage(MessageKind::kWarning, texts::kPleaseLocate);
      AskForInstallation();
    }
  }

  if (install_folder_.empty()) return;

  c_.session.SetNetFileDir("C:\\");
  if (AsciiUpperCase(WithTrailingBackslash(c_.session.PrivateDir())) !=
      AsciiUpperCase(install_folder_)) {
    try {
      c_.session.SetPrivateDir(install_folder_);
    } catch (const std::exception&) {
      // The private folder stays as it was; the engine works without it.
    }
  }

  auto settings = c_.settings.Open(install_folder_ + texts::kSettingsFile);
  c_.window.SetSourceCaption(WithTrailingBackslash(settings->ReadString("Database", "Server", "")));
  if (!c_.files.FileExists(c_.window.SourceCaption() + texts::kVersionFileLookup)) {
    c_.window.SetSourceCaption(kNoFolderSelected);
  }

  SbRechercherSourceClick();
}

void Discovery::AskForInstallation() {
  // Cancelling only brings the dialog back: step 1 needs an installation to go on.
  do {
    install_folder_ = Localiser(texts::kProgramFile, texts::kProgramFilter, "C:\\");
  } while (install_folder_.empty());
}

std::string Discovery::Localiser(const std::string& file_name, const std::string& filter,
                                 const std::string& initial_dir) {
  std::string result;
  OpenDialogSettings& dialog = c_.window.OpenDialog();
  dialog.file_name = file_name;
  dialog.filter = filter;
  dialog.initial_dir = initial_dir;
  if (const std::optional<std::string> chosen = c_.dialogs.OpenFile(dialog)) {
    result = WithTrailingBackslash(ExtractFilePath(*chosen));
    RegisterProgram(c_.registry, file_name, result);
  }
  // Given back only when nothing failed: after a registry error the dialog keeps these settings.
  dialog.file_name = texts::kDialogFileName;
  dialog.filter = texts::kDialogFilter;
  dialog.initial_dir = texts::kDialogInitialDir;
  return result;
}

void Discovery::SbRechercherSourceClick() {
  c_.window.SetPromptVisible(true);

  if (c_.window.SourceCaption() == kNoFolderSelected) {
    const std::optional<std::string> chosen = c_.dialogs.OpenFile(c_.window.OpenDialog());
    if (!chosen) return;
    c_.window.SetSourceCaption(WithTrailingBackslash(ExtractFilePath(*chosen)));
  }

  if (c_.db1.Connected()) c_.db1.SetConnected(false);

  // One run at a time over a database: its folder's lock comes before anything in it is read or
  // changed. Refused, the program ends; a folder that does not exist fails as a set-up would.
  if (run_lock_ != nullptr && !LockDatabaseFolder(*run_lock_, c_.dialogs, c_.window.SourceCaption())) {
    if (run_lock_->Refused()) {
      c_.window.Terminate();
      return;
    }
    SelectionFailed(/*reset_dialog_folder=*/true);
    return;
  }

  c_.window.SetStatusText(texts::kInitialising);
  c_.window.ProcessMessages();
  if (!PrepareConnection()) {
    SelectionFailed(/*reset_dialog_folder=*/true);
    return;
  }

  c_.window.SetStatusText(texts::kConnecting);
  c_.window.ProcessMessages();
  try {
    c_.db1.SetConnected(true);
  } catch (const std::exception& error) {
    c_.dialogs.Beep();
    c_.dialogs.ShowMessage(MessageKind::kPlain, std::string(texts::kErrorPrefix) + error.what());
    SelectionFailed(/*reset_dialog_folder=*/true);
    return;
  }
  c_.window.SetPromptVisible(false);

  c_.query1.SetDatabaseName(active_database_name_);
  c_.query1.Close();
  c_.query1.ClearSql();
  c_.query1.AddSql(texts::kVersionQuery);
  try {
    c_.query1.Open();
  } catch (const std::exception& error) {
    c_.dialogs.ShowMessage(MessageKind::kPlain, std::string(texts::kErrorPrefix) + error.what());
    SelectionFailed(/*reset_dialog_folder=*/false);
    return;
  }

  // Not caught: a missing or unreadable VERSION value goes to the default error box, and the
  // folder stays selected so that the browse button tries it again.
  const int version = c_.query1.FieldAsInteger("VERSION");
  const std::string version_text = c_.numbers.Format(version / 100.0);
  c_.window.SetDatabaseVersionText(version_text);

  c_.query1.Close();
  c_.query1.ClearSql();
  c_.window.SetStatusText("");

  const std::optional<double> denoted = c_.numbers.Parse(version_text);
  if (!denoted) throw EConvertError("'" + version_text + "' n'est pas une valeur numérique correcte");
  if (*denoted < 4.3) {
    c_.dialogs.ShowMessage(MessageKind::kError, texts::kTooOld);
    c_.window.SetSourceCaption(kNoFolderSelected);
    c_.window.Terminate();
    return;
  }

  c_.window.ProcessMessages();
  c_.window.Advance();
}

void Discovery::SelectionFailed(bool reset_dialog_folder) {
  c_.window.SetSourceCaption(kNoFolderSelected);
  if (reset_dialog_folder) c_.window.OpenDialog().initial_dir = texts::kDialogRetryDir;
  c_.window.SetStatusText("");
  c_.window.ProcessMessages();
}

bool Discovery::PrepareConnection() {
  try {
    const std::string folder = c_.window.SourceCaption();
    auto version_file = c_.settings.Open(folder + texts::kVersionFile);
    if (!c_.profile.BuildConnectionProfile(*version_file, folder, c_.db1)) return false;
    active_database_name_ = c_.db1.DatabaseName();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace classement
