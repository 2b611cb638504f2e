#include "app/qt/Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <iostream>

#include "app/AppTexts.h"
#include "app/ExitCodes.h"
#include "app/qt/FMain.h"
#include "app/qt/FProgress.h"
#include "app/qt/FileCopyAnimation.h"
#include "app/qt/MachineFileDialog.h"

namespace classement {
namespace {

bool Save(QWidget& window, const QString& folder, const char* name) {
  QCoreApplication::processEvents();
  const QString path = folder + "/" + name;
  if (!window.grab().save(path, "PNG")) {
    std::cerr << "classement-courriers: cannot write " << path.toStdString() << '\n';
    return false;
  }
  return true;
}

}  // namespace

int WriteScreenshots(const Services& services, const std::string& folder) {
  const QString out = QString::fromStdString(folder);
  if (!QDir().mkpath(out)) {
    std::cerr << "classement-courriers: cannot create " << folder << '\n';
    return kExitStartFailure;
  }
  ApplicationShell shell(app_texts::kApplicationTitle, services.dialogs);
  bool ok = true;

  {  // Step 0 leaves the selection panel with an empty header.
    TMain main(services, shell);
    ok = Save(main, out, "step0.png") && ok;
  }
  {  // Step 1 as a selection that found nothing leaves it: the prompt shown.
    TMain main(services, shell);
    main.SetLocateHostInstallation([&main] { main.SetPromptVisible(true); });
    main.show();
    ok = Save(main, out, "step1.png") && ok;
  }
  {  // Step 2, the summary, reached by a successful selection; then the same window during a run.
    TMain main(services, shell);
    main.SetLocateHostInstallation([&main, &services] {
      main.SetSourceCaption("C:\\Quorvane\\Base\\");
      main.SetDatabaseVersionText(services.numbers.Format(4.3));
      main.Advance();
    });
    main.show();
    ok = Save(main, out, "step2.png") && ok;
    main.StartAnimation();
    auto* animation = main.findChild<FileCopyAnimation*>("Animate1");
    for (int frame = 0; animation != nullptr && frame < 12; ++frame) animation->Advance();
    main.SetEnabled(false);
    ok = Save(main, out, "run.png") && ok;
    main.StopAnimation();
  }
  {
    TProgressDlg progress;
    progress.SetStatus("Gestion du courrier n°1234 (412/800)");
    progress.SetMaximum(800);
    progress.SetPosition(412);
    progress.Show();
    ok = Save(progress, out, "progress.png") && ok;
    // The gauge's text over the unfilled part only, then over the fill only.
    progress.SetStatus("Gestion du courrier n°72 (72/800)");
    progress.SetPosition(72);
    ok = Save(progress, out, "progress-9.png") && ok;
    progress.SetStatus("Gestion du courrier n°480 (480/800)");
    progress.SetPosition(480);
    ok = Save(progress, out, "progress-60.png") && ok;
  }
  {  // The file-open dialog of the database folder selection, on the machine's drives.
    MachineFileDialog dialog(services.files, OpenDialogSettings{app_texts::kOpenDialogFileName,
                                                                app_texts::kOpenDialogFilter,
                                                                app_texts::kOpenDialogInitialDir});
    dialog.show();
    ok = Save(dialog, out, "open-dialog.png") && ok;
  }
  return ok ? kExitOk : kExitStartFailure;
}

}  // namespace classement
