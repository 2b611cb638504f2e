// Turning a Win32 error code into a Status the user can read, as NativeErrors.h does for errno on
// Linux: the failures a user can act on get the same French texts on both systems (ErrorTexts.h);
// any other error keeps the system's own description, in French when the system has it.
#pragma once

#include <string>

#include "platform/Status.h"

namespace classement::platform_windows {

// A failed Status for `error` (a GetLastError value); `context` names the operation and the path.
Status StatusFromWin32(unsigned long error, std::string context);

// The description StatusFromWin32 would give.
std::string DescribeWin32Error(unsigned long error);

// The kind of failure StatusFromWin32 would report.
ErrorCode CodeOfWin32Error(unsigned long error);

}  // namespace classement::platform_windows
