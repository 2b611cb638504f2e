// The look shared by the Win32 windows: sizes in logical pixels scaled to the monitor's DPI, the
// window font, the colours they name, and the pictures drawn at build time.
#pragma once

#include <memory>
#include <string>

#include "platform/windows/Win32.h"

namespace classement::win32 {

inline constexpr COLORREF kTitleStripColour = RGB(255, 255, 255);
inline constexpr COLORREF kBottomStripColour = RGB(255, 251, 240);  // cream
inline constexpr COLORREF kGaugeFillColour = RGB(166, 202, 240);    // sky blue
inline constexpr COLORREF kWaitingHeadingColour = RGB(0, 0, 128);   // navy

// 96 at 100 % scaling, 192 at 200 %.
UINT DpiOf(HWND window);
inline int Scaled(int logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), 96); }

// "MS Sans Serif" at the given size for that DPI; above 100 % its outline version ("Microsoft Sans
// Serif", else Tahoma) where the system has one. Owned by the cache; valid until the program ends.
HFONT WindowFont(int point_size, bool bold, UINT dpi);

// A picture of the artwork (premultiplied 32-bit pixels), or an empty one when the build carries
// none.
struct Picture {
  HBITMAP bitmap = nullptr;
  int width = 0;
  int height = 0;
};
// The picture stored as resource `name` ("FOLDER", "FOLDER_SEARCH", "FILECOPY"); loaded once.
const Picture& ArtworkPicture(const wchar_t* name);
// Draws `source` (a part of the picture) into `target`, blended over what is there.
void DrawPicture(HDC dc, const Picture& picture, const RECT& source, const RECT& target);

// The text for a Win32 control: UTF-16, and each line break (a lone "\r" or "\n") as "\r\n".
std::wstring ControlText(const std::string& utf8);

}  // namespace classement::win32
