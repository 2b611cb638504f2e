// What the installation locator and the database folder selection use of the main window.
#pragma once

#include <string>

#include "platform/Dialogs.h"

namespace classement {

class DiscoveryWindow {
 public:
  virtual ~DiscoveryWindow() = default;
  virtual std::string SourceCaption() const = 0;                // LSource: the selected folder
  virtual void SetSourceCaption(const std::string& caption) = 0;
  virtual void SetStatusText(const std::string& text) = 0;      // Label3, the status line
  virtual void SetPromptVisible(bool visible) = 0;              // Label7
  virtual OpenDialogSettings& OpenDialog() = 0;                 // OpenDialog1's settings
  virtual void SetDatabaseVersionText(const std::string& text) = 0;
  virtual void Advance() = 0;                                   // Button1Click
  virtual void ProcessMessages() = 0;                           // pending window messages
  virtual void Terminate() = 0;  // ask the application to end once the current event returns
};

}  // namespace classement
