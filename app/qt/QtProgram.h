// The front end with Qt windows: the program's windows on Linux.
#pragma once

#include "app/Program.h"

namespace classement {

// Shows the windows (or draws them into pictures with --screenshots) until the program ends;
// returns the exit status. A WindowsFrontEnd.
int RunQtWindows(int argc, char** argv, const ProgramOptions& options, const ProgramParts& parts);

}  // namespace classement
