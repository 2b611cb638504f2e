// Pictures of the Win32 windows for the documentation, taken from the screen (under Wine, the
// virtual display): the wizard's three steps, the summary during a run, the progress window, a
// message box, a confirmation and the file-open dialog, as PNG files of a folder.
#pragma once

#include <string>

#include "app/Services.h"
#include "app/win32/Win32Dialogs.h"

namespace classement::win32 {

// Writes step0.png, step1.png, step2.png, run.png, progress.png, progress-9.png, progress-60.png,
// message.png, confirmation.png and open-dialog.png into `folder` (created when missing). Returns
// the exit status: 0, or 1 when a picture cannot be taken or written.
int WriteScreenshots(const Services& services, Win32Dialogs& dialogs, const std::string& folder);

}  // namespace classement::win32
