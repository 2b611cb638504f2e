// The objects a main window needs, made from the fake machine and the scripted dialogs.
#pragma once

#include <memory>

#include "FakeMachine.h"
#include "ScriptedDialogs.h"
#include "app/AppTexts.h"
#include "app/qt/FMain.h"
#include "app/qt/FProgress.h"
#include "app/Services.h"
#include "app/Shell.h"

namespace classement::testing {

struct WindowRig {
  FakeFileSystem files;
  FakeSettingsFiles settings;
  FakeRegistry registry;
  FakeDatabaseContent content;
  FakeEngine engine{content};
  ScriptedDialogs dialogs;
  ApplicationShell shell{app_texts::kApplicationTitle, dialogs};
  Services services{files, settings, registry, engine, dialogs, NumberFormat(','), "C:\\Prog\\", "pw"};
  TMain main{services, shell};
  TProgressDlg progress;

  WindowRig() { main.SetProgressWindow(&progress); }
};

}  // namespace classement::testing
