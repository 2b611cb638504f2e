// The file-open dialog on the machine's own terms. Where the program runs on an emulated Windows
// machine, a dialog of the host system would show host paths and let the user wander the whole
// host disk; this one shows only the machine the utility works on, as a Windows user knows it:
//   - its drives as places ("C:", "D:", ...), its folders by Windows path ("C:\Quorvane\Base");
//   - a Windows path typed or pasted in the name field (absolute, from the drive's root, or
//     relative to the folder shown; "/" taken for "\") opens that folder or chooses that file;
//   - names matched without regard to letter case, as everywhere on the machine: the pre-filled
//     "Vantrope.ver" finds VANTROPE.VER, and the filter's masks list files whatever their case.
// Everything goes through the platform's FileSystem, so the answer is a Windows path of the
// machine. Texts are French ("Ouvrir", "Regarder dans :", "Nom de fichier :", ...).
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/FileSystem.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace classement {

// The drives of the machine, "A:" to "Z:", those that exist.
std::vector<std::string> MachineDrives(FileSystem& files);

// What the user typed in the name field, made into a Windows path from `folder` (the folder
// shown): "C:\x" and "\\server\share\x" as they are, "\x" from the folder's drive, "C:x" from the
// root of C:, any other text from `folder`; "/" is "\", "." and ".." components are resolved,
// surrounding quotes and blanks dropped. nullopt for an empty text or ".." above a root.
std::optional<std::string> TypedPath(const std::string& folder, const std::string& typed);

// Whether a name matches one of the masks ("*.ver", "vantrope.ver", "*.*"), without regard to
// letter case; "*.*" matches every name, with or without a dot, as on Windows.
bool MatchesMasks(const std::string& name, const std::vector<std::string>& masks);

class MachineFileDialog : public QDialog {
  Q_OBJECT

 public:
  MachineFileDialog(FileSystem& files, const OpenDialogSettings& settings, QWidget* parent = nullptr);

  // The folder shown, a Windows path ("C:\" for a drive's root, else without a final "\").
  const std::string& Folder() const { return folder_; }
  // The chosen file's Windows path, once the dialog was accepted.
  const std::optional<std::string>& Chosen() const { return chosen_; }

  // Shows `folder` (a Windows path of an existing folder).
  void ShowFolder(const std::string& folder);
  // What "Ouvrir" does with the name field: opens a folder, chooses a file, filters by a mask, or
  // says the file was not found.
  void OpenTyped();

 private:
  void Refill();
  void ItemActivated(QListWidgetItem* item);

  FileSystem& files_;
  std::vector<std::pair<std::string, std::vector<std::string>>> filters_;  // display text, masks
  std::vector<std::string> typed_masks_;  // a mask typed in the name field, until the type changes
  std::string folder_;
  std::optional<std::string> chosen_;
  QListWidget* places_ = nullptr;
  QLineEdit* look_in_ = nullptr;
  QListWidget* entries_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* type_ = nullptr;
};

}  // namespace classement
