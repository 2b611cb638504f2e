/*
 * Creates the progress window as a hidden popup of its owner and drives it through the
 * RunProgressWindow calls. The constructor sizes and centres the frame, then fills it with a panel
 * that holds the status text and the gauge; their places are given to layout_ in unscaled units
 * and applied with the owner's DPI. Later calls act on the handles kept from then, and the
 * destructor destroys the window.
 */
#include "app/win32/ProgressWindow.h"

#include <stdexcept>

#include "app/AppTexts.h"

namespace classement::win32 {
namespace {

constexpr wchar_t kProgressClass[] = L"ClassementProgress";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;

}  // namespace

ProgressWindow::ProgressWindow(HWND owner) {
  RegisterControlClasses();
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &ProgressWindow::Procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_WAIT);
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = kProgressClass;
  // For a second ProgressWindow this call fails because the name is taken, and the class already
  // registered serves, so the result is not examined.
  RegisterClassExW(&window_class);

  const UINT dpi = DpiOf(owner);
  RECT frame{0, 0, Scaled(kClientWidth, dpi), Scaled(kClientHeight, dpi)};
  // The client size grows by the caption and borders, which can make left and top negative, so the
  // outer size is taken from differences.
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // The work area need not start at 0: with edges at 60 and 1980 and a width of 380, the window's
  // left side falls at 60 + (1920 - 380) / 2 = 830.
  window_ = CreateWindowExW(kExStyle, kProgressClass, ControlText(app_texts::kProgressCaption).c_str(), kStyle,
                            area.left + (area.right - area.left - width) / 2,
                            area.top + (area.bottom - area.top - height) / 2, width, height, owner, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) throw std::runtime_error("La fenêtre de progression ne peut pas être créée");
  HWND panel1 = CreatePanel(window_, PanelIn(ButtonFaceColour(), Bevel::kRaised, 1));
  layout_.Place(panel1, RECT{0, 0, kClientWidth, kClientHeight});
  p_etat_ = CreateWindowExW(0, L"STATIC", ControlText(app_texts::kProgressFirstStatus).c_str(),
                            WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE | SS_ENDELLIPSIS, 0, 0,
                            0, 0, panel1, nullptr, GetModuleHandleW(nullptr), nullptr);
  layout_.Place(p_etat_, RECT{1 + 4, 1, kClientWidth - 1, 1 + 25}, 8);
  gauge1_ = CreateGauge(panel1);
  // The gauge runs from 53 - 1 - 25 = 27 down to 52, one unit below the text, which ends at 26.
  layout_.Place(gauge1_, RECT{1, kClientHeight - 1 - 25, kClientWidth - 1, kClientHeight - 1});
  layout_.Apply(dpi);
  SetGaugeMaximum(gauge1_, 100);
  SetGaugePosition(gauge1_, 70);
}

ProgressWindow::~ProgressWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

LRESULT CALLBACK ProgressWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    // DefWindowProcW would destroy the window here and leave the stored handles stale.
    case WM_CLOSE:
      return 0;  // only the run hides it
    // A child that leaves this message to DefWindowProcW has it offered to its parent first; TRUE
    // stops the child from setting its own cursor.
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      return TRUE;
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

void ProgressWindow::SetStatus(const std::string& text) { SetWindowTextW(p_etat_, ControlText(text).c_str()); }

void ProgressWindow::SetBarVisible(bool visible) { ShowWindow(gauge1_, visible ? SW_SHOWNA : SW_HIDE); }

void ProgressWindow::SetMaximum(long long maximum) { SetGaugeMaximum(gauge1_, maximum); }

void ProgressWindow::SetPosition(long long position) { SetGaugePosition(gauge1_, position); }

void ProgressWindow::Show() {
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
}

void ProgressWindow::Hide() { ShowWindow(window_, SW_HIDE); }

}  // namespace classement::win32
