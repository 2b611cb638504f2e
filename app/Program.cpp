#include "app/Program.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "app/AppTexts.h"
#include "app/DirectDatabase.h"
#include "app/ExitCodes.h"
#include "app/FProgress.h"
#include "app/Headless.h"
#include "app/HeadlessDialogs.h"
#include "app/QtDialogs.h"
#include "app/Screenshots.h"
#include "app/WaitForm.h"

namespace classement {
namespace {

constexpr const char* kUsage =
    "usage: classement-courriers [--headless [--answers FILE] [--progress]] [--database FOLDER]\n"
    "                            [--screenshots DIR]\n";

// In the headless mode the error stream is for the program's own errors: the toolkit's warnings
// about what an offscreen display cannot do (raise a window, find a runtime folder) are dropped.
void KeepOnlySeriousToolkitMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
}

bool HasArgument(int argc, char** argv, const char* wanted) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], wanted) == 0) return true;
  }
  return false;
}

// Ends the program before its windows exist; a headless transcript still ends with its exit event.
int EndEarly(bool headless, int code) {
  if (headless) EventWriter(std::cout).Write(JsonObject().Text("event", "exit").Number("code", code));
  return code;
}

Services ServicesOf(Machine& machine, Dialogs& dialogs) {
  return Services{*machine.files,  *machine.settings, *machine.registry,
                  *machine.engine, dialogs,           machine.numbers,
                  machine.program_folder, machine.sql_password, machine.run_lock.get()};
}

// Creates the three windows in their order and runs the loop; the windows live until it returns.
int RunWindows(const ProgramOptions& options, const ProgramParts& parts, const Services& services,
               ApplicationShell& shell, const std::function<int(TMain&, TProgressDlg&)>& loop) {
  TMain main(services, shell);
  if (parts.wire_discovery) parts.wire_discovery(main);
  if (options.database_folder) {
    const std::string folder = *options.database_folder;
    main.SetLocateHostInstallation([&main, folder] { OpenDatabaseDirectly(main, folder); });
  }
  main.SetReclassificationRun(parts.run);
  TProgressDlg progress;
  main.SetProgressWindow(&progress);
  TWaitingForm waiting;
  return loop(main, progress);
}

}  // namespace

std::variant<ProgramOptions, std::string> ParseOptions(const std::vector<std::string>& arguments) {
  ProgramOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--progress") {
      options.progress = true;
    } else if (argument == "--answers" || argument == "--database" || argument == "--screenshots") {
      std::optional<std::string> given = value();
      if (!given || given->empty()) return argument + " needs a value";
      if (argument == "--answers") options.answers_file = given;
      if (argument == "--database") options.database_folder = given;
      if (argument == "--screenshots") options.screenshots_dir = given;
    } else {
      return "unknown option " + argument;
    }
  }
  if (!options.headless && (options.answers_file || options.progress)) {
    return "--answers and --progress need --headless";
  }
  return options;
}

int RunProgram(int argc, char** argv, const ProgramParts& parts) {
  // The headless mode and the screenshots never need a display.
  const bool headless = HasArgument(argc, argv, "--headless");
  if (headless || HasArgument(argc, argv, "--screenshots")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(KeepOnlySeriousToolkitMessages);
  }
  QApplication application(argc, argv);
  QCoreApplication::setApplicationName(QString::fromUtf8(app_texts::kApplicationTitle));

  std::vector<std::string> arguments;
  const QStringList given = QCoreApplication::arguments();
  for (qsizetype i = 1; i < given.size(); ++i) arguments.push_back(given[i].toStdString());
  auto parsed = ParseOptions(arguments);
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << "classement-courriers: " << *problem << '\n' << kUsage;
    return EndEarly(headless, kExitUsage);
  }
  const ProgramOptions options = std::get<ProgramOptions>(parsed);

  std::unique_ptr<Machine> machine;
  try {
    machine = parts.make_machine();
  } catch (const std::exception& e) {
    std::cerr << "classement-courriers: " << e.what() << '\n';
    return EndEarly(headless, kExitStartFailure);
  }
  const std::string title = app_texts::kApplicationTitle;
  // A run refused by the lock of its database folder ends with its own status.
  const auto final_code = [&machine](int code) {
    return machine->run_lock && machine->run_lock->Refused() ? kExitRunLocked : code;
  };

  if (options.screenshots_dir) {
    QtDialogs dialogs(*machine->files, title);
    return WriteScreenshots(ServicesOf(*machine, dialogs), *options.screenshots_dir);
  }

  if (!options.headless) {
    QtDialogs dialogs(*machine->files, title);
    ApplicationShell shell(title, dialogs);
    return RunWindows(options, parts, ServicesOf(*machine, dialogs), shell,
                      [&](TMain& main, TProgressDlg&) {
                        main.show();
                        if (!shell.TerminateRequested()) {
                          shell.SetLoopRunning(true);
                          QApplication::exec();
                          shell.SetLoopRunning(false);
                        }
                        return final_code(main.RunCutShort() ? kExitRunCutShort : kExitOk);
                      });
  }

  std::ifstream answers_file;
  if (options.answers_file) {
    answers_file.open(*options.answers_file);
    if (!answers_file) {
      std::cerr << "classement-courriers: cannot read the answers file " << *options.answers_file
                << '\n';
      return EndEarly(headless, kExitUsage);
    }
  }
  AnswerSource answers(options.answers_file ? static_cast<std::istream&>(answers_file) : std::cin);
  EventWriter events(std::cout);
  // A prompt that cannot be answered ends the program at once: the stack below the prompt belongs
  // to the toolkit's event dispatch, which no exception may cross.
  HeadlessDialogs dialogs(events, answers, std::cerr, title, [&events, &machine](int code) {
    if (machine->run_lock) machine->run_lock->Release();  // no destructor runs after _Exit
    events.Write(JsonObject().Text("event", "exit").Number("code", code));
    std::fflush(nullptr);
    std::_Exit(code);
  });
  ApplicationShell shell(title, dialogs);
  const int code = RunWindows(options, parts, ServicesOf(*machine, dialogs), shell,
                              [&](TMain& main, TProgressDlg& progress) {
                                if (options.progress) {
                                  progress.SetStatusObserver([&events](const std::string& text) {
                                    events.Write(
                                        JsonObject().Text("event", "progress").Text("text", text));
                                  });
                                }
                                return final_code(
                                    RunHeadlessLoop(main, shell, dialogs, answers, events));
                              });
  events.Write(JsonObject().Text("event", "exit").Number("code", code));
  return code;
}

}  // namespace classement
