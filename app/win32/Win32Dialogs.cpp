/*
 * Shows the system's message boxes and file-open dialog, converting between the program's strings
 * and the wide ones Windows takes. The message calls go through Box, which sets a hook on the
 * thread for the length of one MessageBoxW call so that FrenchButtons can relabel the buttons.
 * OpenFile rewrites the filter into its null-separated form and takes the first path out of the
 * answer buffer. ShownDialogOfThisThread finds an open dialog by its window class.
 */
#include "app/win32/Win32Dialogs.h"

#include <commdlg.h>

#include <vector>

#include "app/AppTexts.h"
#include "app/DialogTexts.h"
#include "app/win32/Look.h"
#include "platform/windows/WideText.h"

namespace classement::win32 {
namespace {

using platform_windows::Narrow;
using platform_windows::Widen;

// The box's buttons in French: renamed as the box appears, whatever the system's language.
thread_local HHOOK g_box_hook = nullptr;

LRESULT CALLBACK FrenchButtons(int code, WPARAM w, LPARAM l) {
  // At activation the box's buttons already exist, so they can be renamed before the user answers.
  // The hook also hears of other windows activated on this thread; the class test passes them by,
  // #32770 being the system's dialog class.
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(w);
    wchar_t name[16] = {};
    if (GetClassNameW(box, name, 16) > 0 && lstrcmpW(name, L"#32770") == 0) {
      const std::wstring ok = Widen(app_texts::kOkButton);
      const std::wstring yes = Widen(app_texts::kYesButton);
      const std::wstring no = Widen(app_texts::kNoButton);
      if (GetDlgItem(box, IDOK) != nullptr) SetDlgItemTextW(box, IDOK, ok.c_str());
      if (GetDlgItem(box, IDYES) != nullptr) SetDlgItemTextW(box, IDYES, yes.c_str());
      if (GetDlgItem(box, IDNO) != nullptr) SetDlgItemTextW(box, IDNO, no.c_str());
    }
  }
  return CallNextHookEx(g_box_hook, code, w, l);
}

UINT IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::kError:
      return MB_ICONERROR;
    case MessageKind::kWarning:
      return MB_ICONWARNING;
    case MessageKind::kInformation:
      return MB_ICONINFORMATION;
    case MessageKind::kPlain:
      return 0;
  }
  return 0;
}

}  // namespace

Win32Dialogs::Win32Dialogs(std::string application_title) : application_title_(std::move(application_title)) {}

int Win32Dialogs::Box(const std::string& caption, const std::string& text, UINT type) {
  // A message box runs its own message loop, so another can open over it. The outer hook's handle
  // is kept here and put back once this call's own hook is removed.
  HHOOK outer = g_box_hook;
  g_box_hook = SetWindowsHookExW(WH_CBT, FrenchButtons, nullptr, GetCurrentThreadId());
  // MessageBoxW fails when its owner is no longer a window, so a destroyed owner counts as none.
  const int answer = MessageBoxW(owner_ != nullptr && IsWindow(owner_) ? owner_ : nullptr,
                                 ControlText(text).c_str(), Widen(caption).c_str(), type | MB_SETFOREGROUND);
  if (g_box_hook != nullptr) UnhookWindowsHookEx(g_box_hook);
  g_box_hook = outer;
  return answer;
}

void Win32Dialogs::ShowMessage(MessageKind kind, const std::string& text) {
  Box(CaptionOf(kind, application_title_), text, MB_OK | IconOf(kind));
}

bool Win32Dialogs::Confirm(const std::string& text) {
  // A box that fails to open returns 0, which reads as a refusal.
  return Box(app_texts::kConfirmationCaption, text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Win32Dialogs::ShowApplicationError(const std::string& text) {
  Box(application_title_, text, MB_OK | MB_ICONERROR);
}

void Win32Dialogs::Beep() { MessageBeep(MB_OK); }

std::optional<std::string> Win32Dialogs::OpenFile(const OpenDialogSettings& settings) {
  const std::wstring filter = OpenDialogFilter(settings.filter);
  const std::wstring initial_dir = Widen(settings.initial_dir);
  // The buffer serves both ways: it brings in the suggested name and takes back the folder and
  // names chosen. An answer too long for it makes the call fail, which reads as no choice.
  std::vector<wchar_t> answer(32768, L'\0');
  const std::wstring file_name = Widen(settings.file_name);
  // At most 32767 characters are copied, so a null from the fill always ends the name.
  file_name.copy(answer.data(), std::min(file_name.size(), answer.size() - 1));
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner_ != nullptr && IsWindow(owner_) ? owner_ : nullptr;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = answer.data();
  dialog.nMaxFile = static_cast<DWORD>(answer.size());
  dialog.lpstrInitialDir = initial_dir.empty() ? nullptr : initial_dir.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
                 OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  // The whole buffer is passed, since what follows the first null tells one file from several.
  return Narrow(FirstChosenFile(std::wstring(answer.data(), answer.size())));
}

namespace {

BOOL CALLBACK NoteDialog(HWND window, LPARAM found) {
  wchar_t name[16] = {};
  // FALSE ends the enumeration at the first visible dialog; without one, the caller's null stays.
  if (IsWindowVisible(window) && GetClassNameW(window, name, 16) > 0 && lstrcmpW(name, L"#32770") == 0) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND ShownDialogOfThisThread() {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), NoteDialog, reinterpret_cast<LPARAM>(&dialog));
  return dialog;
}

std::wstring OpenDialogFilter(const std::string& filter) {
  std::wstring result;
  for (wchar_t c : Widen(filter)) result += c == L'|' ? L'\0' : c;
  // "Base|a.ver" becomes Base, null, a.ver, null, null: the first null added ends the last text,
  // the second the list.
  result += L'\0';
  result += L'\0';
  return result;
}

std::wstring FirstChosenFile(const std::wstring& answer) {
  const std::size_t first_end = answer.find(L'\0');
  const std::wstring first = answer.substr(0, first_end);
  // A second null straight after the first text, or the end of the buffer, means that no name
  // follows.
  if (first_end == std::wstring::npos || first_end + 1 >= answer.size() || answer[first_end + 1] == L'\0') {
    return first;  // one file: its whole path
  }
  const std::size_t name_end = answer.find(L'\0', first_end + 1);
  const std::wstring name = answer.substr(first_end + 1, name_end - first_end - 1);
  return first + (first.empty() || first.back() == L'\\' ? L"" : L"\\") + name;
}

}  // namespace classement::win32
