// The progress window ProgressDlg (TProgressDlg) in Win32: a small window framed as a dialog,
// without title-bar buttons or system menu, owned by the main window and never modal. It holds the
// status text PEtat and the bar Gauge1; an hourglass stands over the whole window, and a close
// request (Alt+F4) is refused: only the run hides it.
#pragma once

#include "app/win32/Controls.h"
#include "reclassify/RunWindows.h"

namespace classement::win32 {

class ProgressWindow : public RunProgressWindow {
 public:
  static constexpr int kClientWidth = 368;
  static constexpr int kClientHeight = 53;

  explicit ProgressWindow(HWND owner);
  ~ProgressWindow() override;
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  HWND Handle() const { return window_; }
  HWND Status() const { return p_etat_; }
  HWND Bar() const { return gauge1_; }

  // RunProgressWindow.
  void SetStatus(const std::string& text) override;
  void SetBarVisible(bool visible) override;
  void SetMaximum(long long maximum) override;
  void SetPosition(long long position) override;
  void Show() override;
  void Hide() override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);

  HWND window_ = nullptr;
  HWND p_etat_ = nullptr;
  HWND gauge1_ = nullptr;
  Layout layout_;
};

}  // namespace classement::win32
