#include "app/qt/QtProgram.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/AppTexts.h"
#include "app/ExitCodes.h"
#include "app/qt/FMain.h"
#include "app/qt/FProgress.h"
#include "app/qt/QtDialogs.h"
#include "app/qt/Screenshots.h"
#include "app/qt/ToolkitFrench.h"
#include "app/qt/WaitForm.h"

namespace classement {
namespace {

// While the toolkit starts its windowing system: a fatal message (the display named cannot be
// reached, no platform can start) ends the program with kExitNoDisplay instead of an abort. The
// other messages of that moment are kept and handed on once the start succeeded.
std::vector<std::pair<QtMsgType, QString>>* g_start_messages = nullptr;
QtMessageHandler g_previous_handler = nullptr;

void CatchStartFailure(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtFatalMsg) {
    if (g_start_messages != nullptr) g_start_messages->emplace_back(type, text);
    return;
  }
  TellNoDisplay("les fenêtres ne peuvent pas s'ouvrir : l'écran " +
                std::string(qEnvironmentVariableIsSet("DISPLAY")
                                ? "« " + qEnvironmentVariable("DISPLAY").toStdString() + " » "
                                : std::string()) +
                "ne répond pas.");
  std::fflush(nullptr);
  std::_Exit(kExitNoDisplay);
}

// While the screenshots are drawn the error stream is for the program's own errors: the toolkit's
// warnings about what an offscreen display cannot do (raise a window, find a runtime folder) are
// dropped.
void KeepOnlySeriousToolkitMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
}

}  // namespace

int RunQtWindows(int argc, char** argv, const ProgramOptions& options, const ProgramParts& parts) {
  // The screenshots never need a display; the windows do.
  const bool windows = !options.screenshots_dir;
  if (!windows) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(KeepOnlySeriousToolkitMessages);
  } else if (DisplayMissing(std::getenv)) {
    TellNoDisplay("aucun écran n'est disponible pour ses fenêtres (ni DISPLAY ni WAYLAND_DISPLAY).");
    return kExitNoDisplay;
  }
  std::vector<std::pair<QtMsgType, QString>> start_messages;
  if (windows) {
    g_start_messages = &start_messages;
    g_previous_handler = qInstallMessageHandler(CatchStartFailure);
  }
  QApplication application(argc, argv);
  if (windows) {
    qInstallMessageHandler(g_previous_handler);
    g_start_messages = nullptr;
    for (const auto& [type, text] : start_messages) {
      qt_message_output(type, QMessageLogContext(), text);
    }
  }
  QCoreApplication::setApplicationName(QString::fromUtf8(app_texts::kApplicationTitle));
  if (!InstallToolkitFrench(application) && windows) {
    std::cerr << "classement-courriers : traduction française de Qt introuvable (paquet "
                 "qt6-translations-l10n) : les boutons standard resteront en anglais.\n";
  }

  std::unique_ptr<Machine> machine = MakeMachineOrSay(parts);
  if (!machine) return kExitStartFailure;
  const std::string title = app_texts::kApplicationTitle;
  QtDialogs dialogs(*machine->files, title);
  if (options.screenshots_dir) {
    return WriteScreenshots(ServicesOf(*machine, dialogs), *options.screenshots_dir);
  }

  // The three windows in their order; they live until the loop ends.
  ApplicationShell shell(title, dialogs);
  TMain main(ServicesOf(*machine, dialogs), shell);
  WireWizard(main.Logic(), options, parts);
  TProgressDlg progress;
  main.SetProgressWindow(&progress);
  TWaitingForm waiting;
  main.show();
  if (!shell.TerminateRequested()) {
    shell.SetLoopQuit([] { QCoreApplication::quit(); });
    QApplication::exec();
    shell.SetLoopQuit(nullptr);
  }
  return FinalExitCode(*machine, main.RunCutShort() ? kExitRunCutShort : kExitOk);
}

}  // namespace classement
