// The real dialogs: Qt message boxes, Qt's file-open dialog and the system beep.
//
// Captions by kind: "Erreur", "Avertissement", "Information", "Confirmation", and the application
// title for the plain box and the default error box. Buttons read "OK", "&Oui" and "&Non". A
// carriage return in a text starts a new line. The file-open dialog shows the machine's drives and
// folders by their Windows paths and answers with a Windows path (app/MachineFileDialog.h).
#pragma once

#include <string>

#include "platform/Dialogs.h"
#include "platform/FileSystem.h"

namespace classement {

class QtDialogs : public Dialogs {
 public:
  QtDialogs(FileSystem& files, std::string application_title);

  void ShowMessage(MessageKind kind, const std::string& text) override;
  bool Confirm(const std::string& text) override;
  std::optional<std::string> OpenFile(const OpenDialogSettings& settings) override;
  void Beep() override;
  void ShowApplicationError(const std::string& text) override;

 private:
  FileSystem& files_;
  std::string application_title_;
};

// A Windows dialog filter ("Base Quorvane|vantrope.ver", pairs of display text and masks separated
// by "|", masks by ";") as Qt name filters ("Base Quorvane (vantrope.ver)").
std::string QtNameFilters(const std::string& windows_filter);

}  // namespace classement
