#include "app/win32/Win32Program.h"

// clang-format off
#include "platform/windows/Win32.h"  // the Windows types before the common controls' header
#include <commctrl.h>
// clang-format on

#include <iostream>

#include "app/AppTexts.h"
#include "app/ExitCodes.h"
#include "app/win32/MainWindow.h"
#include "app/win32/MessageLoop.h"
#include "app/win32/ProgressWindow.h"
#include "app/win32/Screenshots.h"
#include "app/win32/WaitingForm.h"
#include "app/win32/Win32Dialogs.h"

namespace classement::win32 {

int RunWin32Windows(int /*argc*/, char** /*argv*/, const ProgramOptions& options, const ProgramParts& parts) {
  // Started from the desktop, the program gets a console of its own, which only the headless mode
  // needs: it goes. Started from a console, it shares that one and leaves it be.
  DWORD processes[2] = {};
  if (!options.screenshots_dir && GetConsoleProcessList(processes, 2) == 1) FreeConsole();

  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  std::unique_ptr<Machine> machine = MakeMachineOrSay(parts);
  if (!machine) return kExitStartFailure;
  const std::string title = app_texts::kApplicationTitle;
  Win32Dialogs dialogs(title);
  if (options.screenshots_dir) {
    return WriteScreenshots(ServicesOf(*machine, dialogs), dialogs, *options.screenshots_dir);
  }
  ApplicationShell shell(title, dialogs);
  shell.SetLoopQuit([] { PostQuitMessage(0); });
  int code = kExitOk;
  {
    // The three windows in their order; they live until the loop ends.
    MainWindow main(ServicesOf(*machine, dialogs), shell);
    dialogs.SetOwner(main.Handle());
    WireWizard(main.Logic(), options, parts);
    ProgressWindow progress(main.Handle());
    main.Logic().SetProgressWindow(&progress);
    WaitingForm waiting;
    main.Show();
    if (!shell.TerminateRequested()) RunMessageLoop();
    code = main.Logic().RunCutShort() ? kExitRunCutShort : kExitOk;
  }
  shell.SetLoopQuit(nullptr);
  return FinalExitCode(*machine, code);
}

}  // namespace classement::win32
