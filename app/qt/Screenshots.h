// Pictures of the windows for the documentation: the wizard's three steps, the summary during a
// run, and the progress window, drawn offscreen into PNG files of a folder.
#pragma once

#include <string>

#include "app/Services.h"

namespace classement {

// Writes step0.png, step1.png, step2.png, run.png and progress.png into `folder` (created when
// missing). Returns the exit status: 0, or 1 when a file cannot be written.
int WriteScreenshots(const Services& services, const std::string& folder);

}  // namespace classement
