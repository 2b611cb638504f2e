// Turning an operating-system error number into a Status the user can read.
//
// The failures a user can act on get a French text of our own; any other error keeps the system's
// own text. Every file operation of the platform goes through this one mapping so that the same
// failure always reads the same way.
#pragma once

#include <string>

#include "platform/Status.h"

namespace classement::platform_linux {

// A failed Status for `error` (an errno value); `context` names the operation and the Windows path.
Status StatusFromErrno(int error, std::string context);

// The description StatusFromErrno would give, for messages that are thrown rather than returned.
std::string DescribeErrno(int error);

}  // namespace classement::platform_linux
