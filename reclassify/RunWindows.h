// What the reclassification run uses of the windows.
//
// The main window and the progress window implement these; the run never sees a widget.
#pragma once

#include <string>

namespace classement {

class RunMainWindow {
 public:
  virtual ~RunMainWindow() = default;
  virtual void SetEnabled(bool enabled) = 0;        // the whole window
  virtual void SetBusyCursor(bool busy) = 0;        // hourglass over the main window, or default
  virtual std::string SourceCaption() const = 0;    // LSource: the selected database folder
  virtual void SetSourceCaption(const std::string& caption) = 0;
  virtual void StartAnimation() = 0;                // start and show Animate1
  virtual void StopAnimation() = 0;                 // stop and hide Animate1
  virtual void ClickClose() = 0;                    // BtFermer's programmatic click
  virtual void ProcessMessages() = 0;               // process pending window messages
};

class RunProgressWindow {
 public:
  virtual ~RunProgressWindow() = default;
  virtual void SetStatus(const std::string& text) = 0;  // PEtat's caption
  virtual void SetBarVisible(bool visible) = 0;         // Gauge1
  virtual void SetMaximum(long long maximum) = 0;       // at least 1; lowers a higher position
  virtual void SetPosition(long long position) = 0;     // clamped to 0 .. maximum
  virtual void Show() = 0;                              // never modal
  virtual void Hide() = 0;
};

}  // namespace classement
