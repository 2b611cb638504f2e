/*
 * Both loops hand the messages they take, apart from WM_QUIT, to one dispatcher, which offers them
 * to keyboard navigation before the usual translation and dispatch. RunMessageLoop blocks until
 * WM_QUIT or a failure of GetMessageW, while ProcessPendingMessages drains what is waiting and
 * leaves a WM_QUIT in the queue, so that the blocking loop still ends.
 */
#include "app/win32/MessageLoop.h"

namespace classement::win32 {
namespace {

bool IsPushButton(HWND window) {
  wchar_t name[16] = {};
  if (GetClassNameW(window, name, 16) == 0 || lstrcmpiW(name, L"Button") != 0) return false;
  const LONG_PTR type = GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

// Whether the message was the keyboard's business and is done.
bool Navigate(MSG& message) {
  // Enter comes before IsDialogMessageW, which would treat it as the dialog's default command
  // rather than as a click on the focused button.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
    HWND focus = GetFocus();
    if (focus != nullptr && IsPushButton(focus) && IsWindowEnabled(focus)) {
      SendMessageW(focus, BM_CLICK, 0, 0);
      return true;
    }
  }
  if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
  HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  return root != nullptr && IsDialogMessageW(root, &message);
}

void Dispatch(MSG& message) {
  if (Navigate(message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

int RunMessageLoop() {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    Dispatch(message);
  }
  return message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
}

void ProcessPendingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message);
  }
}

}  // namespace classement::win32
