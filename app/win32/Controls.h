// The controls of the Win32 windows that the system does not have as such: panels painted in a
// colour with a bevel, a picture or a centred text (they also colour the system's controls placed
// on them), the percentage bar Gauge1, the file-copy animation Animate1 and a flat button showing
// a picture. And the placing of every control in logical pixels, scaled to the monitor's DPI.
#pragma once

#include <string>
#include <vector>

#include "app/win32/Look.h"

namespace classement::win32 {

enum class Bevel { kNone, kRaised, kSunken };

struct PanelLook {
  COLORREF background = RGB(255, 255, 255);
  Bevel bevel = Bevel::kNone;
  int bevel_width = 0;
  const Picture* picture = nullptr;  // drawn at its size scaled to the DPI, centred in:
  RECT picture_box{};                // this box (logical pixels), or the whole panel when empty
  std::wstring text;                 // drawn centred
  COLORREF text_colour = RGB(0, 0, 0);
  int point_size = 8;
  bool bold = false;
};

inline PanelLook PanelIn(COLORREF background, Bevel bevel = Bevel::kNone, int bevel_width = 0) {
  PanelLook look;
  look.background = background;
  look.bevel = bevel;
  look.bevel_width = bevel_width;
  return look;
}

// The system's button-face and shadow colours.
COLORREF ButtonFaceColour();
COLORREF ShadowColour();

// Registers the window classes below (harmless when done twice).
void RegisterControlClasses();

// A child panel (WS_EX_CONTROLPARENT: Tab moves through the controls it holds). Its clicks,
// notifications and owner-drawn items reach the top-level window.
HWND CreatePanel(HWND parent, const PanelLook& look);

// Gauge1: the bar, its maximum and position kept by the control. Repaints at once when its whole
// percentage changes, and only then.
HWND CreateGauge(HWND parent);
void SetGaugeMaximum(HWND gauge, long long maximum);    // negative counts as 0; lowers the position
void SetGaugePosition(HWND gauge, long long position);  // clamped to 0 .. maximum
int GaugePercentageShown(HWND gauge);

// Animate1: the 31 frames of the file-copy strip, one every 60 ms while it plays.
HWND CreateAnimation(HWND parent);
void PlayAnimation(HWND animation, bool play);
bool AnimationPlaying(HWND animation);

// A flat push button showing a picture (owner-drawn), with a tooltip.
HWND CreatePictureButton(HWND parent, int id, const Picture& picture, const std::wstring& tip);

// A static text: left-aligned, "&" shown as such; `path_ellipsis` cuts a long text in its middle.
HWND CreateLabel(HWND parent, const std::wstring& text, bool path_ellipsis = false);
HWND CreateButton(HWND parent, int id, const std::wstring& caption);

// Where each control goes in logical pixels (96 DPI), and its font; Apply puts them there for a
// DPI. A label marked `fit` is as wide as its text, never past `right_limit`.
class Layout {
 public:
  void Place(HWND control, RECT logical, int point_size = 0, bool bold = false);
  void PlaceLabel(HWND label, POINT origin, int right_limit, int point_size, bool bold = false);
  void Apply(UINT dpi) const;
  // After a label's text changed.
  void Refit(HWND label, UINT dpi) const;

 private:
  struct Entry {
    HWND control;
    RECT logical;
    int point_size;
    bool bold;
    bool fit;
    int right_limit;
  };
  void ApplyEntry(const Entry& entry, UINT dpi) const;
  std::vector<Entry> entries_;
};

}  // namespace classement::win32
