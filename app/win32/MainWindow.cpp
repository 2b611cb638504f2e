/*
 * Builds the main window and keeps it in step with the wizard. Button clicks arrive as WM_COMMAND
 * and go through the shell's guard to a wizard handler; the state comes back through Draw, which
 * compares it with the last one drawn to decide which texts, cursor and animation to touch. The
 * wizard is given this window as its view, so it is created after the controls and destroyed
 * before them. Places are recorded in logical pixels in the layout, which is applied again when
 * the DPI changes.
 */
#include "app/win32/MainWindow.h"

#include <algorithm>

#include "app/AppTexts.h"
#include "app/win32/MessageLoop.h"
#include "platform/windows/WideText.h"

namespace classement::win32 {
namespace {

constexpr wchar_t kMainClass[] = L"ClassementMain";
// Without a sizing border or a maximize box the user cannot resize the window, so the layout has
// only the DPI to follow. WS_VISIBLE is left out to keep the window hidden until Show.
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

std::wstring W(const std::string& text) { return ControlText(text); }

// The band between the title strip and the bottom strip, which PMain and PSelect both fill: from y
// = 57 to 496 - 64 = 432, so 375 logical pixels high.
RECT FillArea() {
  return RECT{0, MainWindow::kTitleHeight, MainWindow::kClientWidth,
              MainWindow::kClientHeight - MainWindow::kBottomHeight};
}

// The window's outer rectangle for its client size at that DPI.
RECT FrameFor(UINT dpi) {
  // The client area is scaled first and the frame added around it: at 144 DPI, 603 by 496 becomes
  // 905 by 744 before the caption and borders.
  RECT frame{0, 0, Scaled(MainWindow::kClientWidth, dpi), Scaled(MainWindow::kClientHeight, dpi)};
  using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  // Looked up at run time because the system may not have it. The fallback takes no DPI, so its
  // caption and borders do not follow `dpi`.
  static const auto adjust_for_dpi = reinterpret_cast<AdjustForDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjust_for_dpi != nullptr) {
    adjust_for_dpi(&frame, kMainStyle, FALSE, WS_EX_CONTROLPARENT, dpi);
  } else {
    AdjustWindowRectEx(&frame, kMainStyle, FALSE, WS_EX_CONTROLPARENT);
  }
  return frame;
}

// Centred in the work area of the primary monitor, pushed back inside it, its title bar last.
POINT CentredTopLeft(const RECT& frame) {
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  // The outer max has the last word when the window is larger than the work area, so its top left
  // corner stays in view. For a height of 744 in an area from 0 to 600, y is first -72, then -144
  // after the min, and finally 0.
  x = std::max<int>(area.left, std::min<int>(x, area.right - width));
  y = std::max<int>(area.top, std::min<int>(y, area.bottom - height));
  return POINT{x, y};
}

void RegisterMainClass() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = DefWindowProcW;  // replaced by the window's own once it exists
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = kMainClass;
  // A second registration fails and leaves the first class in place, so the result is not needed
  // when another MainWindow is created.
  RegisterClassExW(&window_class);
}

// SW_SHOWNA shows the control without activating it.
void SetShown(HWND control, bool shown) { ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE); }

// A vertical scroll bar on a multi-line text only when its lines do not all fit (a wider face than
// the one the text was laid out for wraps it onto more lines).
void ScrollBarIfNeeded(HWND text) {
  // Hidden before the lines are counted: a visible bar narrows the text, which could wrap it onto
  // more lines and make the bar seem necessary when it is not.
  ShowScrollBar(text, SB_VERT, FALSE);
  RECT area{};
  GetClientRect(text, &area);
  HDC dc = GetDC(text);
  // A fresh DC holds the system font, so the control's own font is selected for measuring its line
  // height.
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(text, dc);
  const LRESULT lines = SendMessageW(text, EM_GETLINECOUNT, 0, 0);
  if (lines * metrics.tmHeight > area.bottom) ShowScrollBar(text, SB_VERT, TRUE);
}

}  // namespace

MainWindow::MainWindow(const Services& services, ApplicationShell& shell) : shell_(shell) {
  RegisterControlClasses();
  RegisterMainClass();
  // The window's monitor is not known before the window exists, so the first size is based on the
  // system's DPI and corrected below.
  dpi_ = DpiOf(nullptr);
  const RECT frame = FrameFor(dpi_);
  const POINT place = CentredTopLeft(frame);
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kMainClass, W(app_texts::kMainCaption).c_str(), kMainStyle,
                            place.x, place.y, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) throw std::runtime_error("La fenêtre principale ne peut pas être créée");
  // The pointer is stored before the procedure is replaced, so that Procedure finds its object
  // from the first message on. Messages sent during CreateWindowExW itself go to DefWindowProcW.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindow::Procedure));
  // On a monitor scaled otherwise than the system's, the window takes that monitor's scaling.
  const UINT window_dpi = DpiOf(window_);
  if (window_dpi != dpi_) {
    dpi_ = window_dpi;
    const RECT scaled = FrameFor(dpi_);
    SetWindowPos(window_, nullptr, 0, 0, scaled.right - scaled.left, scaled.bottom - scaled.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The order counts: Apply can only place controls that CreateControls has recorded, the scroll
  // bar depends on the size and font that Apply gives the text, and the wizard's state needs
  // existing controls to be drawn into.
  CreateControls();
  layout_.Apply(dpi_);
  ScrollBarIfNeeded(Control("Memo2"));
  wizard_ = std::make_unique<Wizard>(services, shell, *this);
  Draw(wizard_->Controls());
}

MainWindow::~MainWindow() {
  // The wizard goes while the window and its controls still exist. From here on `wizard_` is null,
  // which Handle checks before using it.
  wizard_.reset();
  if (window_ != nullptr) {
    // With the pointer cleared, the messages that DestroyWindow sends go to DefWindowProcW and not
    // to an object being destroyed.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

// Records the control for Control() and hands it back, so that one expression can create, name and
// store it. A name used twice would keep the later control.
HWND MainWindow::Name(const char* name, HWND control) {
  controls_[name] = control;
  return control;
}

HWND MainWindow::Control(const std::string& name) const {
  const auto found = controls_.find(name);
  return found == controls_.end() ? nullptr : found->second;
}

// Creates parents before their children and only records the places; the constructor's call to
// Apply puts the controls there. Each rectangle is relative to the control's parent: LSource at
// (40, 13) lies in Panel1, which itself stands at (48, 32) in PMain.
void MainWindow::CreateControls() {
  const COLORREF face = ButtonFaceColour();
  const RECT fill = FillArea();

  HWND p_titre = Name("PTitre", CreatePanel(window_, PanelIn(kTitleStripColour)));
  layout_.Place(p_titre, RECT{0, 0, kClientWidth, kTitleHeight});
  PanelLook picture_look = PanelIn(kTitleStripColour);
  picture_look.picture = &ArtworkPicture(L"FOLDER");
  image3_ = Name("Image3", CreatePanel(p_titre, picture_look));
  layout_.Place(image3_, RECT{0, 0, 41, 41});
  label7_ = Name("Label7", CreateLabel(p_titre, W(app_texts::kSelectDatabasePrompt), true));
  layout_.PlaceLabel(label7_, POINT{40, 10}, kClientWidth - 8, 12);
  label8_ = Name("Label8", CreateLabel(p_titre, W(app_texts::kVersionCaption)));
  layout_.PlaceLabel(label8_, POINT{40, 34}, kClientWidth - 8, 10);

  HWND p_bottom = Name("PBottom", CreatePanel(window_, PanelIn(kBottomStripColour)));
  layout_.Place(p_bottom, RECT{0, kClientHeight - kBottomHeight, kClientWidth, kClientHeight});
  animate1_ = Name("Animate1", CreateAnimation(p_bottom));
  layout_.Place(animate1_, RECT{8, 0, 8 + 272, 60});
  button1_ = Name("Button1", CreateButton(p_bottom, kButton1, W(app_texts::kNextCaption)));
  layout_.Place(button1_, RECT{288, 15, 288 + 97, 15 + 33}, 10);
  bt_executer_ = Name("BtExecuter", CreateButton(p_bottom, kBtExecuter, W(app_texts::kExecuteCaption)));
  layout_.Place(bt_executer_, RECT{392, 15, 392 + 97, 15 + 33}, 10);
  bt_fermer_ = Name("BtFermer", CreateButton(p_bottom, kBtFermer, W(app_texts::kCloseCaption)));
  layout_.Place(bt_fermer_, RECT{496, 15, 496 + 97, 15 + 33}, 10);

  PanelLook raised = PanelIn(face, Bevel::kRaised, 1);
  p_main_ = Name("PMain", CreatePanel(window_, raised));
  layout_.Place(p_main_, fill);
  // Image1, the folder at the left of the panel, is painted by the panel itself, under its bevel.
  PanelLook panel1_look = PanelIn(face, Bevel::kSunken, 2);
  panel1_look.picture = &ArtworkPicture(L"FOLDER");
  panel1_look.picture_box = RECT{0, 0, 41, 41};
  HWND panel1 = Name("Panel1", CreatePanel(p_main_, panel1_look));
  layout_.Place(panel1, RECT{48, 32, 48 + 449, 32 + 41});
  l_source_ = Name("LSource", CreateLabel(panel1, W(app_texts::kNoFolderSelected), true));
  // The limit is in Panel1's coordinates: 449 - 4 = 445 keeps a long path clear of the 2-pixel
  // sunken bevel at the right.
  layout_.PlaceLabel(l_source_, POINT{40, 13}, 449 - 4, 12);
  HWND browse = Name("SbRechercherSource", CreatePictureButton(p_main_, kSbRechercherSource,
                                                                ArtworkPicture(L"FOLDER_SEARCH"),
                                                                W(app_texts::kBrowseTip)));
  layout_.Place(browse, RECT{495, 32, 495 + 57, 32 + 41});
  label3_ = Name("Label3", CreateLabel(p_main_, L""));
  layout_.Place(label3_, RECT{48, 88, 48 + 489, 88 + 20}, 12);

  p_select_ = Name("PSelect", CreatePanel(window_, raised));
  layout_.Place(p_select_, fill);
  // Leaves PSelect's 1-pixel bevel uncovered on both sides: 603 - 2 = 601, from x = 1 to 602.
  // Likewise the scroll box runs from 42, where the heading ends, to 375 - 1 = 374.
  const int inner_width = kClientWidth - 2;
  const int select_height = fill.bottom - fill.top;
  PanelLook heading = PanelIn(ShadowColour(), Bevel::kSunken, 2);
  heading.text = W(app_texts::kSummaryHeading);
  heading.text_colour = RGB(255, 255, 255);
  heading.point_size = 12;
  heading.bold = true;
  HWND panel3 = Name("Panel3", CreatePanel(p_select_, heading));
  layout_.Place(panel3, RECT{1, 1, 1 + inner_width, 1 + 41});
  HWND scroll_box1 = Name("ScrollBox1", CreatePanel(p_select_, PanelIn(face)));
  layout_.Place(scroll_box1, RECT{1, 42, 1 + inner_width, select_height - 1});
  // Created with a scroll bar; ScrollBarIfNeeded takes it away once the text has its size and
  // font, if all the lines fit.
  HWND memo2 = Name("Memo2", CreateWindowExW(0, L"EDIT", W(app_texts::kSummaryExplanation).c_str(),
                                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY,
                                             0, 0, 0, 0, scroll_box1, nullptr, GetModuleHandleW(nullptr),
                                             nullptr));
  layout_.Place(memo2, RECT{5, 8, 5 + 585, 8 + 153}, 10);
  HWND label1 = Name("Label1", CreateLabel(scroll_box1, W(app_texts::kStartHint)));
  layout_.PlaceLabel(label1, POINT{8, 296}, inner_width, 10, true);
  // PSelect fills the same area as PMain, so it starts hidden; from then on the wizard's state
  // decides about both.
  SetShown(p_select_, false);
}

void MainWindow::Show() {
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  // Comes after UpdateWindow, so that the window is already painted when the wizard starts its
  // evaluation.
  shell_.Guard([this] { wizard_->FormShow(); });
}

void MainWindow::Draw(const WizardControls& c) {
  // On the first call `was` holds only default values, which say nothing about what the controls
  // show, so the comparisons are overridden.
  const bool all = !drawn_once_;
  const WizardControls was = drawn_;
  // Stored before any control is touched, because the calls below can send messages back into
  // Handle, and WM_SETCURSOR reads `drawn_`.
  drawn_ = c;
  drawn_once_ = true;
  EnableWindow(window_, c.window_enabled ? TRUE : FALSE);
  if (all || c.busy_cursor != was.busy_cursor) {
    // Windows asks for the cursor again only when the mouse moves, so a change is made visible at
    // once here, provided the pointer is over this window or one of its controls. Elsewhere the
    // cursor belongs to another window.
    POINT cursor{};
    GetCursorPos(&cursor);
    if (WindowFromPoint(cursor) != nullptr && GetAncestor(WindowFromPoint(cursor), GA_ROOT) == window_) {
      SetCursor(LoadCursorW(nullptr, c.busy_cursor ? IDC_WAIT : IDC_ARROW));
    }
  }
  if (all || c.source_caption != was.source_caption) {
    SetWindowTextW(l_source_, W(c.source_caption).c_str());
    // The label is as wide as its text, so a new text needs a new width.
    layout_.Refit(l_source_, dpi_);
  }
  if (all || c.status_text != was.status_text) SetWindowTextW(label3_, W(c.status_text).c_str());
  SetShown(p_main_, c.selection_panel_shown);
  SetShown(p_select_, c.summary_panel_shown);
  if (all || c.title_text != was.title_text) {
    SetWindowTextW(label7_, W(c.title_text).c_str());
    layout_.Refit(label7_, dpi_);
  }
  if (all || c.version_text != was.version_text) {
    SetWindowTextW(label8_, W(c.version_text).c_str());
    layout_.Refit(label8_, dpi_);
  }
  SetShown(label7_, c.title_shown);
  SetShown(label8_, c.version_shown);
  SetShown(image3_, c.picture_shown);
  SetShown(button1_, false);  // "&Suivant >" is part of the window but never shown
  EnableWindow(button1_, c.next_enabled ? TRUE : FALSE);
  EnableWindow(bt_executer_, c.execute_enabled ? TRUE : FALSE);
  // The value is compared and not tested as a flag, so each change asks for the focus once, and
  // drawing the same state again leaves the focus where the user put it. The button is enabled
  // just above, since a disabled window cannot take keyboard input.
  if (c.execute_focus_requests != was.execute_focus_requests) {
    SetFocus(bt_executer_);
    // Marked as after a Tab, so that the focus shows.
    SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  }
  if (all || c.animating != was.animating) {
    SetShown(animate1_, c.animating);
    PlayAnimation(animate1_, c.animating);
  }
}

// Runs the messages already waiting. When a wizard handler calls this, Handle can be entered again
// before that handler has returned.
void MainWindow::ProcessEvents() { ProcessPendingMessages(); }

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, w, l);
  return self->Handle(message, w, l);
}

LRESULT MainWindow::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      // `wizard_` is null while the constructor creates the controls and again during destruction;
      // a click arriving then is dropped.
      if (HIWORD(w) == BN_CLICKED && wizard_ != nullptr) {
        switch (LOWORD(w)) {
          case kButton1:
            shell_.Guard([this] { wizard_->Button1Click(); });
            return 0;
          case kBtExecuter:
            shell_.Guard([this] { wizard_->BtExecuterClick(); });
            return 0;
          case kBtFermer:
            shell_.Guard([this] { wizard_->BtFermerClick(); });
            return 0;
          case kSbRechercherSource:
            shell_.Guard([this] { wizard_->SbRechercherSourceClick(); });
            return 0;
          default:
            break;
        }
      }
      return 0;  // Escape (IDCANCEL) and Enter without a focused button do nothing, as in Qt
    case WM_CLOSE:
      // Refused while a run works; otherwise the program ends (the shell ends the loop).
      if (wizard_ != nullptr) wizard_->CloseFromTitleBar();
      // DefWindowProcW would destroy the window on WM_CLOSE, so the message stops here, whatever
      // the wizard decided.
      return 0;
    case WM_SETCURSOR:
      // DefWindowProcW of a child offers this message to its parent first, so the wait cursor also
      // covers the controls; TRUE keeps them from setting their own.
      if (drawn_.busy_cursor) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DPICHANGED: {
      // Both words of `w` carry the same DPI. It is stored first, as later calls to Refit use it
      // too.
      dpi_ = HIWORD(w);
      const auto* suggested = reinterpret_cast<const RECT*>(l);
      // The system's suggested rectangle already has the size for the new DPI, so FrameFor is not
      // needed here.
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      layout_.Apply(dpi_);
      // The new font may wrap the text differently, so the bar is decided anew, after Apply has
      // set font and size.
      ScrollBarIfNeeded(Control("Memo2"));
      InvalidateRect(window_, nullptr, TRUE);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, w, l);
}

}  // namespace classement::win32
