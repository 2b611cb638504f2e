/*
 * Supplies what the windows draw with: a monitor's DPI, fonts made for it, pictures read from the
 * program's resources, and text in the form a Win32 control expects. Fonts and pictures are made
 * at the first request and kept in function-level maps that are not emptied while the program
 * runs, so callers share the handles and must not delete them. The maps have no lock, which means
 * that the calls belong on one thread.
 */
#include "app/win32/Look.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/windows/WideText.h"

namespace classement::win32 {

UINT DpiOf(HWND window) {
  // GetDpiForWindow exists from Windows 10 1607 on; before it, the system DPI.
  using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
  // Looked up by name at run time, so that the program still starts where user32.dll lacks the
  // function; the static keeps the answer, null included.
  static const auto get_dpi_for_window = reinterpret_cast<GetDpiForWindowCall>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi_for_window != nullptr && window != nullptr) {
    const UINT dpi = get_dpi_for_window(window);
    if (dpi != 0) return dpi;
  }
  // Reached for a null window too, and for one whose DPI comes back as 0.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

namespace {

// Called for each font found. Returning 1 keeps the enumeration going; one TrueType match is
// enough to set `found`, and nothing resets it.
int CALLBACK NoteTrueType(const LOGFONTW*, const TEXTMETRICW*, DWORD type, LPARAM found) {
  if ((type & TRUETYPE_FONTTYPE) != 0) *reinterpret_cast<bool*>(found) = true;
  return 1;
}

bool TrueTypeFaceExists(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteTrueType, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// "MS Sans Serif" as Windows draws it: the bitmap font at 100 %, its outline version at other
// scalings where there is one (the bitmap font exists in a few sizes only, and looks broken when
// scaled to 150 % or 200 %).
const wchar_t* WindowFace(UINT dpi) {
  if (dpi == 96) return L"MS Sans Serif";
  // Decided at the first DPI other than 96 and kept for the later ones, so the fonts are
  // enumerated only once.
  static const wchar_t* const face = [] {
    for (const wchar_t* candidate : {L"Microsoft Sans Serif", L"Tahoma"}) {
      if (TrueTypeFaceExists(candidate)) return candidate;
    }
    return L"MS Sans Serif";
  }();
  return face;
}

}  // namespace

HFONT WindowFont(int point_size, bool bold, UINT dpi) {
  static std::map<std::tuple<int, bool, UINT>, HFONT> fonts;
  const auto key = std::make_tuple(point_size, bold, dpi);
  const auto found = fonts.find(key);
  if (found != fonts.end()) return found->second;
  // A negative height means the height of the characters without their internal leading: 12 points
  // give -16 at 96 DPI and -24 at 144 DPI.
  HFONT font = CreateFontW(-MulDiv(point_size, static_cast<int>(dpi), 72), 0, 0, 0,
                           bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           VARIABLE_PITCH | FF_SWISS, WindowFace(dpi));
  fonts.emplace(key, font);
  return font;
}

namespace {

std::uint32_t LittleEndian32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// "CLSA", width, height, then premultiplied blue-green-red-alpha rows from the top.
Picture LoadPicture(const wchar_t* name) {
  Picture picture;
  HRSRC found = FindResourceW(nullptr, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return picture;
  const DWORD size = SizeofResource(nullptr, found);
  const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, found)));
  if (bytes == nullptr || size < 12 || std::memcmp(bytes, "CLSA", 4) != 0) return picture;
  const std::uint32_t width = LittleEndian32(bytes + 4);
  const std::uint32_t height = LittleEndian32(bytes + 8);
  // The pixels must fill the resource exactly: 41 by 41 needs 41 * 41 * 4 = 6724 bytes after the
  // 12 of the header. This is what allows the copy below to take its length from the resource
  // size; rows of 32-bit pixels have no padding.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
      static_cast<std::uint64_t>(width) * height * 4 != size - 12) {
    return picture;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (bitmap == nullptr || pixels == nullptr) return picture;
  std::memcpy(pixels, bytes + 12, size - 12);
  picture.bitmap = bitmap;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  return picture;
}

}  // namespace

const Picture& ArtworkPicture(const wchar_t* name) {
  static std::map<std::wstring, Picture> pictures;
  auto found = pictures.find(name);
  // An empty picture is kept as well, so a missing resource is searched for once. Adding to a
  // std::map leaves its other elements in place, so a PanelLook can hold a pointer to the result.
  if (found == pictures.end()) found = pictures.emplace(name, LoadPicture(name)).first;
  return found->second;
}

void DrawPicture(HDC dc, const Picture& picture, const RECT& source, const RECT& target) {
  if (picture.bitmap == nullptr) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(memory, picture.bitmap);
  // AC_SRC_ALPHA uses each pixel's own alpha and expects premultiplied colours; the 255 adds no
  // further transparency.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, target.left, target.top, target.right - target.left, target.bottom - target.top,
             memory, source.left, source.top, source.right - source.left, source.bottom - source.top,
             blend);
  // The bitmap belongs to the cache and must be out of the memory DC before that is deleted.
  SelectObject(memory, previous);
  DeleteDC(memory);
}

std::wstring ControlText(const std::string& utf8) {
  const std::wstring text = platform_windows::Widen(utf8);
  std::wstring lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      lines += L"\r\n";
      // A "\r\n" pair is one break, so its "\n" is skipped here; "\n\n" still gives two.
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else {
      lines += c;
    }
  }
  return lines;
}

}  // namespace classement::win32
