// The waiting window WaitingForm (TWaitingForm) in Win32: a borderless box asking the user to
// wait, with a disabled "&Annuler" button. The program creates it at start and never shows it.
#pragma once

#include "app/win32/Controls.h"

namespace classement::win32 {

class WaitingForm {
 public:
  static constexpr int kClientWidth = 162;
  static constexpr int kClientHeight = 89;

  WaitingForm();
  ~WaitingForm();
  WaitingForm(const WaitingForm&) = delete;
  WaitingForm& operator=(const WaitingForm&) = delete;

  HWND Handle() const { return window_; }

 private:
  HWND window_ = nullptr;
  Layout layout_;
};

}  // namespace classement::win32
