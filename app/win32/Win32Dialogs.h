// The real dialogs on Windows: the system's message boxes (captions by kind, the buttons in
// French whatever the system's language: "OK", "&Oui", "&Non"), the system's file-open dialog and
// the system beep.
#pragma once

#include <string>

#include "platform/Dialogs.h"
#include "platform/windows/Win32.h"

namespace classement::win32 {

class Win32Dialogs : public Dialogs {
 public:
  explicit Win32Dialogs(std::string application_title);

  // The window the boxes belong to (the main window once it exists).
  void SetOwner(HWND owner) { owner_ = owner; }

  void ShowMessage(MessageKind kind, const std::string& text) override;
  bool Confirm(const std::string& text) override;
  std::optional<std::string> OpenFile(const OpenDialogSettings& settings) override;
  void Beep() override;
  void ShowApplicationError(const std::string& text) override;

 private:
  int Box(const std::string& caption, const std::string& text, UINT type);

  std::string application_title_;
  HWND owner_ = nullptr;
};

// The system dialog (a message box, the file-open dialog) that this thread shows now, or null.
HWND ShownDialogOfThisThread();

// A Windows dialog filter ("Base Quorvane|vantrope.ver") as the file-open dialog takes it: pairs of
// texts each ended by a null character, the whole ended by another.
std::wstring OpenDialogFilter(const std::string& filter);
// The first file of the file-open dialog's answer: a whole path for one file, or the folder then
// each name, separated by null characters, for several.
std::wstring FirstChosenFile(const std::wstring& answer);

}  // namespace classement::win32
