// The modal prompts of the windows: message boxes, the file-open dialog, the beep.
//
// One object of this kind is handed to every window and handler that prompts; the Qt version shows
// real dialogs, the headless version and the tests answer them. Texts are UTF-8; a line break in a
// message is a single carriage return ("\r").
#pragma once

#include <optional>
#include <string>

namespace classement {

enum class MessageKind {
  kError,        // caption "Erreur", error icon, "OK"
  kWarning,      // caption "Avertissement", warning icon, "OK"
  kInformation,  // caption "Information", information icon, "OK"
  kPlain,        // caption: the application title, no icon, "OK"
};

// The settings of the main window's file-open dialog.
struct OpenDialogSettings {
  std::string file_name;    // "Vantrope.ver"
  std::string filter;       // display text and mask separated by "|": "Base Quorvane|vantrope.ver"
  std::string initial_dir;  // a Windows path: "C:\Quorvane\Base"
  // Read-only check box hidden; several files may be chosen (only the folder counts).
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal box with one "OK" button; returns when the user closes it.
  virtual void ShowMessage(MessageKind kind, const std::string& text) = 0;

  // A modal box captioned "Confirmation" with "&Oui" and "&Non"; true only for "&Oui".
  virtual bool Confirm(const std::string& text) = 0;

  // The file-open dialog. The chosen file's Windows path (the first one when several were
  // chosen), or nullopt when the user cancelled.
  virtual std::optional<std::string> OpenFile(const OpenDialogSettings& settings) = 0;

  // The standard system beep.
  virtual void Beep() = 0;

  // The application's default error box: error icon, "OK", captioned with the application title
  // rather than "Erreur". Used only by the default error handler of the windows; the fallback
  // shows an ordinary error box, for dialogs that do not tell the two apart.
  virtual void ShowApplicationError(const std::string& text) { ShowMessage(MessageKind::kError, text); }

  // A file moved out of the way instead of being deleted (Windows paths): the headless transcript
  // names it; the windows show nothing.
  virtual void NoteSetAside(const std::string& /*from*/, const std::string& /*to*/) {}

  // The run's report was created at that path (a native path of the utility's own data folder):
  // the headless transcript names it; the windows show nothing.
  virtual void NoteReport(const std::string& /*path*/) {}
  // The run's journal of file operations was created at that path: likewise.
  virtual void NoteJournal(const std::string& /*path*/) {}
  // The run's report cannot be made or written any more (French text): the headless transcript
  // says it; the windows show nothing, and the run goes on.
  virtual void NoteReportProblem(const std::string& /*text*/) {}
};

}  // namespace classement
