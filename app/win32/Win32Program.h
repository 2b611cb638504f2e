// The front end with Win32 windows: the program's windows on Windows.
#pragma once

#include "app/Program.h"

namespace classement::win32 {

// Shows the windows until the program ends; returns the exit status. A WindowsFrontEnd.
int RunWin32Windows(int argc, char** argv, const ProgramOptions& options, const ProgramParts& parts);

}  // namespace classement::win32
