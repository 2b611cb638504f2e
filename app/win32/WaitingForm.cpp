/*
 * Builds a borderless popup with a white heading on a coloured panel above a disabled cancel
 * button, without showing it, and destroys it with the object. When the window cannot be created
 * the constructor stops early, so Handle returns null and the destructor has nothing to do.
 */
#include "app/win32/WaitingForm.h"

#include "app/AppTexts.h"

namespace classement::win32 {

WaitingForm::WaitingForm() {
  RegisterControlClasses();
  const UINT dpi = DpiOf(nullptr);
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, L"ClassementPanel", L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                            Scaled(kClientWidth, dpi), Scaled(kClientHeight, dpi), nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) return;  // never shown: nothing is lost without it
  PanelLook heading = PanelIn(kWaitingHeadingColour);
  heading.text = ControlText(app_texts::kWaitingHeading);
  heading.text_colour = RGB(255, 255, 255);
  heading.point_size = 10;
  heading.bold = true;
  HWND label1 = CreatePanel(window_, heading);
  layout_.Place(label1, RECT{0, 0, kClientWidth, 49});
  HWND cancel = CreateButton(window_, IDCANCEL, ControlText(app_texts::kCancelCaption));
  // Centred in whole units: (162 - 75) / 2 gives 43, so the button spans 43 to 118.
  layout_.Place(cancel, RECT{(kClientWidth - 75) / 2, 56, (kClientWidth - 75) / 2 + 75, 56 + 25}, 8);
  EnableWindow(cancel, FALSE);
  layout_.Apply(dpi);
}

WaitingForm::~WaitingForm() {
  if (window_ != nullptr) DestroyWindow(window_);
}

}  // namespace classement::win32
