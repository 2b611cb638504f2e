// The main window Main (TMain) in Win32: the wizard's window on Windows.
//
// It draws the controls' state that the wizard (app/Wizard.h) decides and turns clicks into the
// wizard's handlers, each through the shell's guard. Sizes and places are the Qt window's, in
// logical pixels scaled to the monitor's DPI (and again when the window moves to a monitor of
// another scaling).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/Services.h"
#include "app/Shell.h"
#include "app/Wizard.h"
#include "app/win32/Controls.h"

namespace classement::win32 {

class MainWindow : public WizardView {
 public:
  static constexpr int kClientWidth = 603;
  static constexpr int kClientHeight = 496;
  static constexpr int kTitleHeight = 57;
  static constexpr int kBottomHeight = 64;
  enum ControlId { kButton1 = 101, kBtExecuter, kBtFermer, kSbRechercherSource };

  // Creates the window and its controls, hidden, and the wizard.
  MainWindow(const Services& services, ApplicationShell& shell);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  Wizard& Logic() { return *wizard_; }
  HWND Handle() const { return window_; }
  // A control by the name the Qt window gives it ("BtExecuter", "LSource", "PSelect", ...); null
  // for an unknown name.
  HWND Control(const std::string& name) const;
  bool BusyCursor() const { return drawn_.busy_cursor; }

  // Shows the window, which runs the wizard's step evaluation.
  void Show();

  // WizardView.
  void Draw(const WizardControls& controls) override;
  void ProcessEvents() override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void CreateControls();
  HWND Name(const char* name, HWND control);

  ApplicationShell& shell_;
  HWND window_ = nullptr;
  UINT dpi_ = 96;
  Layout layout_;
  std::map<std::string, HWND> controls_;
  WizardControls drawn_;
  bool drawn_once_ = false;
  std::unique_ptr<Wizard> wizard_;

  HWND image3_ = nullptr, label7_ = nullptr, label8_ = nullptr, animate1_ = nullptr;
  HWND button1_ = nullptr, bt_executer_ = nullptr, bt_fermer_ = nullptr;
  HWND p_main_ = nullptr, l_source_ = nullptr, label3_ = nullptr, p_select_ = nullptr;
};

}  // namespace classement::win32
