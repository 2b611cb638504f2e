// The message loop of the Win32 windows, and the keyboard as the Qt windows have it: Tab and the
// mnemonics through the system's dialog navigation, Enter pressing the focused button.
#pragma once

#include "platform/windows/Win32.h"

namespace classement::win32 {

// Runs until WM_QUIT; returns its code.
int RunMessageLoop();
// Processes the messages waiting now and returns; a WM_QUIT met is posted again for the loop.
void ProcessPendingMessages();

}  // namespace classement::win32
