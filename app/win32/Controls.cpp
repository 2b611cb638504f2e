/*
 * Implements the custom child windows of the Win32 front end (panel, gauge, animation) and the
 * layout that places controls. Each custom window keeps a heap state in its GWLP_USERDATA slot,
 * attached just after creation and freed on WM_NCDESTROY, so messages outside that span meet a
 * null state. RegisterControlClasses must run before any of the three is created. Panels paint
 * themselves, answer the colour and drawing requests of their children and pass commands up to the
 * top-level window. Controls are born with no size; Layout gives them one for a given dpi.
 */
#include "app/win32/Controls.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "app/GaugeMath.h"

namespace classement::win32 {
namespace {

constexpr wchar_t kPanelClass[] = L"ClassementPanel";
constexpr wchar_t kGaugeClass[] = L"ClassementGauge";
constexpr wchar_t kAnimationClass[] = L"ClassementAnimation";
// The frames lie side by side in one strip, whose width is divided by this count.
constexpr int kFrameCount = 31;
// A full turn of 31 frames takes about 1.9 seconds (31 x 60 ms).
constexpr UINT kFrameIntervalMs = 60;
constexpr UINT_PTR kFrameTimer = 1;

// The brush is kept for the panel's whole life because it is also handed to child controls, which
// use it after the message that asked for it has returned.
struct Panel {
  PanelLook look;
  HBRUSH brush = nullptr;
};

// The setters keep 0 <= position <= maximum.
struct GaugeState {
  long long maximum = 100;
  long long position = 0;
};

// The frame stays within 0 to kFrameCount - 1. The flag only records what was asked; it is the
// timer that moves the frames.
struct AnimationState {
  int frame = 0;
  bool playing = false;
};

// The cast is unchecked: the caller must name the state type that belongs to the window's class,
// and must expect null.
template <typename State>
State* StateOf(HWND window) {
  return reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void FillColour(HDC dc, const RECT& area, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

// Draws one ring of single-pixel lines per unit of width, each inside the last; the area is a
// copy, so shrinking it doesn't touch the caller's. The bottom and right lines come second and so
// own the two corners they share with the top and left lines.
void DrawBevel(HDC dc, RECT area, Bevel bevel, int width) {
  if (bevel == Bevel::kNone || width <= 0) return;
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF top_left = bevel == Bevel::kRaised ? light : dark;
  const COLORREF bottom_right = bevel == Bevel::kRaised ? dark : light;
  for (int i = 0; i < width; ++i) {
    FillColour(dc, RECT{area.left, area.top, area.right, area.top + 1}, top_left);
    FillColour(dc, RECT{area.left, area.top, area.left + 1, area.bottom}, top_left);
    FillColour(dc, RECT{area.left, area.bottom - 1, area.right, area.bottom}, bottom_right);
    FillColour(dc, RECT{area.right - 1, area.top, area.right, area.bottom}, bottom_right);
    InflateRect(&area, -1, -1);
  }
}

// Goes straight to the root window, however deeply panels are nested. A window that is its own
// root gets 0, as sending to itself would recurse without end.
LRESULT ForwardToTopLevel(HWND window, UINT message, WPARAM w, LPARAM l) {
  HWND top = GetAncestor(window, GA_ROOT);
  return top != nullptr && top != window ? SendMessageW(top, message, w, l) : 0;
}

// A flat button: the picture centred on the panel's colour, pressed in when held down, the focus
// rectangle when it has the focus, and greyed out when disabled.
void DrawPictureButton(const DRAWITEMSTRUCT& item, COLORREF background) {
  // The address stored by CreatePictureButton.
  const auto* picture = reinterpret_cast<const Picture*>(GetWindowLongPtrW(item.hwndItem, GWLP_USERDATA));
  RECT area = item.rcItem;
  FillColour(item.hDC, area, background);
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  // Without BF_ADJUST the edge leaves the area unchanged, so the picture is still centred on the
  // whole button.
  if (pressed) DrawEdge(item.hDC, &area, BDR_SUNKENOUTER, BF_RECT);
  if (picture != nullptr && picture->bitmap != nullptr) {
    const UINT dpi = DpiOf(item.hwndItem);
    const int width = Scaled(picture->width, dpi);
    const int height = Scaled(picture->height, dpi);
    const int shift = pressed ? 1 : 0;
    const int x = (area.left + area.right - width) / 2 + shift;
    const int y = (area.top + area.bottom - height) / 2 + shift;
    DrawPicture(item.hDC, *picture, RECT{0, 0, picture->width, picture->height}, RECT{x, y, x + width, y + height});
  }
  // ODS_NOFOCUSRECT is set while the system hides focus cues, typically until the keyboard is
  // used.
  if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
    RECT focus = item.rcItem;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(item.hDC, &focus);
  }
}

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  Panel* panel = StateOf<Panel>(window);
  switch (message) {
    // Claims the background as erased: WM_PAINT fills the whole client area, and erasing first
    // would flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT area;
      GetClientRect(window, &area);
      // The layers go from back to front: background, picture, text, and the bevel last so that
      // nothing covers it.
      if (panel != nullptr) {
        const UINT dpi = DpiOf(window);
        FillRect(dc, &area, panel->brush);
        const PanelLook& look = panel->look;
        if (look.picture != nullptr && look.picture->bitmap != nullptr) {
          const int width = Scaled(look.picture->width, dpi);
          const int height = Scaled(look.picture->height, dpi);
          RECT box = area;
          // An empty box means the picture is centred in the whole panel; otherwise the box is in
          // unscaled units, like the picture's size.
          if (!IsRectEmpty(&look.picture_box)) {
            box = RECT{Scaled(look.picture_box.left, dpi), Scaled(look.picture_box.top, dpi),
                       Scaled(look.picture_box.right, dpi), Scaled(look.picture_box.bottom, dpi)};
          }
          const int x = (box.left + box.right - width) / 2;
          const int y = (box.top + box.bottom - height) / 2;
          DrawPicture(dc, *look.picture, RECT{0, 0, look.picture->width, look.picture->height},
                      RECT{x, y, x + width, y + height});
        }
        if (!look.text.empty()) {
          HGDIOBJ previous = SelectObject(dc, WindowFont(look.point_size, look.bold, dpi));
          SetBkMode(dc, TRANSPARENT);
          SetTextColor(dc, look.text_colour);
          RECT text_area = area;
          DrawTextW(dc, look.text.c_str(), static_cast<int>(look.text.size()), &text_area,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
          // The font is taken out of the device context before painting ends.
          SelectObject(dc, previous);
        }
        DrawBevel(dc, area, look.bevel, Scaled(look.bevel_width, dpi));
      }
      EndPaint(window, &paint);
      return 0;
    }
    // Child controls ask their parent for colours. The text background is set to match the brush
    // returned, or the text would sit on a patch of another colour. PaintAnimation relies on this
    // answer too.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      if (panel != nullptr) {
        HDC dc = reinterpret_cast<HDC>(w);
        SetBkColor(dc, panel->look.background);
        SetTextColor(dc, RGB(0, 0, 0));
        return reinterpret_cast<LRESULT>(panel->brush);
      }
      break;
    // Owner-drawn buttons send this to their parent, so picture buttons get drawn only inside a
    // window that handles it, as the panel does.
    case WM_DRAWITEM:
      if (panel != nullptr) {
        DrawPictureButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(l), panel->look.background);
        return TRUE;
      }
      break;
    // Controls notify their direct parent, which is the panel; the handling belongs to the
    // top-level window.
    case WM_COMMAND:
    case WM_NOTIFY:
      return ForwardToTopLevel(window, message, w, l);
    case WM_NCDESTROY:
      if (panel != nullptr) {
        DeleteObject(panel->brush);
        delete panel;
        // Cleared so that a later lookup finds null and not freed memory.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

// Takes the device context from its caller, so that WM_PAINT and WM_PRINTCLIENT share the drawing.
void PaintGauge(HWND window, HDC dc) {
  const GaugeState* state = StateOf<GaugeState>(window);
  RECT area;
  GetClientRect(window, &area);
  const int percent = state == nullptr ? 0 : GaugePercentage(state->position, state->maximum);
  const COLORREF face = ButtonFaceColour();
  // At 45 percent, a gauge 200 pixels wide is filled over 90. The product is taken in long long
  // and divided last, so precision is lost only in the final rounding down.
  const int filled = static_cast<int>((area.right - area.left) * static_cast<long long>(percent) / 100);
  const RECT done{area.left, area.top, area.left + filled, area.bottom};
  const RECT left_to_do{area.left + filled, area.top, area.right, area.bottom};
  FillColour(dc, left_to_do, face);
  if (filled > 0) FillColour(dc, done, kGaugeFillColour);
  // The percentage in the inverse of the colour beneath it, on each side of the edge of the fill.
  const std::wstring text = std::to_wstring(percent) + L"%";
  HGDIOBJ previous = SelectObject(dc, WindowFont(8, false, DpiOf(window)));
  SetBkMode(dc, TRANSPARENT);
  for (const auto& [part, beneath] : {std::pair{left_to_do, face}, std::pair{done, kGaugeFillColour}}) {
    // One side is empty at 0 and at 100 percent.
    if (part.right <= part.left) continue;
    // A COLORREF holds red in its low byte, while this value has red in the high one: pure red
    // goes from 0x0000FF to 0xFF0000. The result is swapped back the same way below.
    const std::uint32_t rgb = GetRValue(beneath) << 16 | GetGValue(beneath) << 8 | GetBValue(beneath);
    const std::uint32_t inverse = GaugeTextColourOver(rgb);
    SetTextColor(dc, RGB((inverse >> 16) & 0xFF, (inverse >> 8) & 0xFF, inverse & 0xFF));
    // IntersectClipRect can only shrink the clip region, so without save and restore the second
    // side would be clipped to nothing.
    SaveDC(dc);
    IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
    // Both passes centre the text in the whole gauge, so the two halves of a digit cut by the edge
    // meet exactly.
    RECT text_area = area;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &text_area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RestoreDC(dc, -1);
  }
  SelectObject(dc, previous);
}

LRESULT CALLBACK GaugeProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      PaintGauge(window, dc);
      EndPaint(window, &paint);
      return 0;
    }
    // Draws into the context supplied by the sender; there is no paint cycle to begin or end.
    case WM_PRINTCLIENT:
      PaintGauge(window, reinterpret_cast<HDC>(w));
      return 0;
    case WM_NCDESTROY:
      delete StateOf<GaugeState>(window);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

// Fills the background, then stretches the current frame, cut from the strip, to the scaled size
// in the centre. Without a state or a bitmap only the background is drawn.
void PaintAnimation(HWND window, HDC dc) {
  const AnimationState* state = StateOf<AnimationState>(window);
  RECT area;
  GetClientRect(window, &area);
  HWND parent = GetParent(window);
  // The background is the panel's: asked of it as a control would.
  HBRUSH background = reinterpret_cast<HBRUSH>(
      SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
  // A parent that gives no brush gets the standard button colour behind the animation.
  if (background != nullptr) {
    FillRect(dc, &area, background);
  } else {
    FillColour(dc, area, ButtonFaceColour());
  }
  const Picture& strip = ArtworkPicture(L"FILECOPY");
  if (state == nullptr || strip.bitmap == nullptr) return;
  // Integer division: a strip 310 pixels wide gives frames of 10.
  const int frame_width = strip.width / kFrameCount;
  const UINT dpi = DpiOf(window);
  const int width = Scaled(frame_width, dpi);
  const int height = Scaled(strip.height, dpi);
  const int x = (area.right - width) / 2;
  const int y = (area.bottom - height) / 2;
  DrawPicture(dc, strip, RECT{state->frame * frame_width, 0, (state->frame + 1) * frame_width, strip.height},
              RECT{x, y, x + width, y + height});
}

LRESULT CALLBACK AnimationProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  AnimationState* state = StateOf<AnimationState>(window);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      PaintAnimation(window, dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_TIMER:
      if (state != nullptr && w == kFrameTimer) {
        // Wraps from frame 30 back to 0.
        state->frame = (state->frame + 1) % kFrameCount;
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case WM_NCDESTROY:
      // Stopped before the state it advances is freed.
      KillTimer(window, kFrameTimer);
      delete state;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

// No background brush is given to the class, since the window procedures fill their own client
// area.
void Register(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = name;
  RegisterClassExW(&window_class);  // fails harmlessly when already registered
}

// Created visible but with zero width and height, so nothing shows until it is placed. For a child
// window the menu argument carries the control's id.
HWND CreateChild(DWORD ex_style, const wchar_t* window_class, const std::wstring& text, DWORD style,
                 HWND parent, int id) {
  return CreateWindowExW(ex_style, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                         nullptr);
}

}  // namespace

COLORREF ButtonFaceColour() { return GetSysColor(COLOR_BTNFACE); }
COLORREF ShadowColour() { return GetSysColor(COLOR_BTNSHADOW); }

void RegisterControlClasses() {
  Register(kPanelClass, PanelProc);
  Register(kGaugeClass, GaugeProc);
  Register(kAnimationClass, AnimationProc);
}

// WS_EX_CONTROLPARENT lets Tab reach the controls inside the panel, and WS_CLIPCHILDREN keeps the
// panel's own painting from covering them.
HWND CreatePanel(HWND parent, const PanelLook& look) {
  HWND panel = CreateChild(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CLIPCHILDREN, parent, 0);
  auto* state = new Panel{look, CreateSolidBrush(look.background)};
  SetWindowLongPtrW(panel, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  return panel;
}

HWND CreateGauge(HWND parent) {
  HWND gauge = CreateChild(0, kGaugeClass, L"", 0, parent, 0);
  SetWindowLongPtrW(gauge, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new GaugeState));
  return gauge;
}

namespace {

// Repaints only when the displayed number changes: with a maximum of 800, most steps of one leave
// it as it was. UpdateWindow paints at once, so progress shows even while the caller is busy and
// not pumping messages.
void RepaintGaugeIfChanged(HWND gauge, int before) {
  if (GaugePercentageShown(gauge) == before) return;
  InvalidateRect(gauge, nullptr, FALSE);
  UpdateWindow(gauge);
}

}  // namespace

// A negative maximum becomes 0, and the position is pulled down with it: 412 of 800, with the
// maximum cut to 300, becomes 300 of 300.
void SetGaugeMaximum(HWND gauge, long long maximum) {
  GaugeState* state = StateOf<GaugeState>(gauge);
  if (state == nullptr) return;
  const int before = GaugePercentageShown(gauge);
  state->maximum = std::max<long long>(maximum, 0);
  state->position = std::min(state->position, state->maximum);
  RepaintGaugeIfChanged(gauge, before);
}

void SetGaugePosition(HWND gauge, long long position) {
  GaugeState* state = StateOf<GaugeState>(gauge);
  if (state == nullptr) return;
  // Must be read before the position changes, or no difference would be seen.
  const int before = GaugePercentageShown(gauge);
  // Clamping needs a maximum of at least 0, which SetGaugeMaximum ensures; 900 of 800 is stored as
  // 800.
  state->position = std::clamp<long long>(position, 0, state->maximum);
  RepaintGaugeIfChanged(gauge, before);
}

// The same computation as in PaintGauge, so comparing its results tells whether the picture would
// differ.
int GaugePercentageShown(HWND gauge) {
  const GaugeState* state = StateOf<GaugeState>(gauge);
  return state == nullptr ? 0 : GaugePercentage(state->position, state->maximum);
}

HWND CreateAnimation(HWND parent) {
  HWND animation = CreateChild(0, kAnimationClass, L"", 0, parent, 0);
  SetWindowLongPtrW(animation, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new AnimationState));
  return animation;
}

// Starting and stopping both rewind to the first frame. Playing again while already playing
// replaces the timer of the same id, so the speed doesn't double.
void PlayAnimation(HWND animation, bool play) {
  AnimationState* state = StateOf<AnimationState>(animation);
  if (state == nullptr) return;
  state->frame = 0;
  state->playing = play;
  if (play) {
    SetTimer(animation, kFrameTimer, kFrameIntervalMs, nullptr);
  } else {
    KillTimer(animation, kFrameTimer);
  }
  InvalidateRect(animation, nullptr, FALSE);
}

bool AnimationPlaying(HWND animation) {
  const AnimationState* state = StateOf<AnimationState>(animation);
  return state != nullptr && state->playing;
}

// The button keeps the address of the picture, not a copy, so the picture must outlive it. The tip
// is also the button's window text, which the owner drawing doesn't show.
HWND CreatePictureButton(HWND parent, int id, const Picture& picture, const std::wstring& tip) {
  HWND button = CreateChild(0, L"BUTTON", tip, WS_TABSTOP | BS_OWNERDRAW, parent, id);
  SetWindowLongPtrW(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&picture));
  HWND tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, button, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  if (tooltip != nullptr) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // The tool is identified by the button's handle, and the tooltip subclasses the button to see
    // the mouse itself, so the message loop has nothing to relay.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = parent;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    tool.lpszText = const_cast<wchar_t*>(tip.c_str());
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  return button;
}

// SS_NOPREFIX shows "&" as it is; SS_PATHELLIPSIS shortens a long path in its middle, which
// matters once PlaceLabel's limit cuts the width.
HWND CreateLabel(HWND parent, const std::wstring& text, bool path_ellipsis) {
  return CreateChild(0, L"STATIC", text, SS_LEFT | SS_NOPREFIX | (path_ellipsis ? SS_PATHELLIPSIS : 0),
                     parent, 0);
}

HWND CreateButton(HWND parent, int id, const std::wstring& caption) {
  return CreateChild(0, L"BUTTON", caption, WS_TABSTOP | BS_PUSHBUTTON, parent, id);
}

// Only records the unscaled rectangle; nothing moves before Apply. A point size of 0 leaves the
// control's font alone.
void Layout::Place(HWND control, RECT logical, int point_size, bool bold) {
  entries_.push_back(Entry{control, logical, point_size, bold, false, 0});
}

// The rectangle is just the origin, as the size is measured later. The limit is an x coordinate in
// the same units as the origin, not a width.
void Layout::PlaceLabel(HWND label, POINT origin, int right_limit, int point_size, bool bold) {
  entries_.push_back(Entry{label, RECT{origin.x, origin.y, origin.x, origin.y}, point_size, bold, true, right_limit});
}

void Layout::ApplyEntry(const Entry& entry, UINT dpi) const {
  HFONT font = entry.point_size > 0 ? WindowFont(entry.point_size, entry.bold, dpi) : nullptr;
  // Set before the control is measured and sized, and without a redraw.
  if (font != nullptr) SendMessageW(entry.control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  int width = Scaled(entry.logical.right - entry.logical.left, dpi);
  int height = Scaled(entry.logical.bottom - entry.logical.top, dpi);
  if (entry.fit) {
    // As wide as the text, never past the limit; as high as a line of the font.
    const int length = GetWindowTextLengthW(entry.control);
    // One more character for the terminating null that GetWindowTextW writes; the resize below
    // drops it.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(entry.control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    HDC dc = GetDC(entry.control);
    HGDIOBJ previous = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    // An empty text is measured as one blank to keep the call valid; its width is then set to 0,
    // while the height still comes from the font.
    GetTextExtentPoint32W(dc, text.empty() ? L" " : text.c_str(), text.empty() ? 1 : length, &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(entry.control, dc);
    // From x = 20 to a limit of 300 there are 280 units before scaling; a limit left of the origin
    // gives a width of 0.
    const int room = Scaled(entry.right_limit - entry.logical.left, dpi);
    width = std::min<int>(text.empty() ? 0 : extent.cx + 1, std::max(room, 0));
    height = metrics.tmHeight;
  }
  SetWindowPos(entry.control, nullptr, Scaled(entry.logical.left, dpi), Scaled(entry.logical.top, dpi), width,
               height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Can be repeated for each new dpi: the entries stay unscaled, so rounding doesn't build up.
void Layout::Apply(UINT dpi) const {
  for (const Entry& entry : entries_) ApplyEntry(entry, dpi);
}

// To be called after a label's text changes, since its width was measured from the old one. The
// label is repainted even if its size stays the same.
void Layout::Refit(HWND label, UINT dpi) const {
  for (const Entry& entry : entries_) {
    if (entry.control == label) ApplyEntry(entry, dpi);
  }
  InvalidateRect(label, nullptr, TRUE);
}

}  // namespace classement::win32
