#include "app/Program.h"

#include <QApplication>
#include <algorithm>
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
#include "app/ToolkitFrench.h"
#include "app/WaitForm.h"
#include "version/ProgramVersion.h"

namespace classement {
namespace {

constexpr const char* kUsage =
    "Utilisation : classement-courriers [--headless [--answers FICHIER] [--progress]]\n"
    "                                   [--database DOSSIER] [--screenshots DOSSIER]\n"
    "              classement-courriers --help | --version\n";

constexpr const char* kHelpBody =
    "\n"
    "Range chaque courrier des patients du dossier Letters de la base dans le dossier de son\n"
    "patient (Patch de classement des courriers). Sans option, montre ses fenêtres.\n"
    "\n"
    "  --headless            sans fenêtre ni écran : les mêmes fenêtres, hors écran ; un événement\n"
    "                        JSON par ligne sur la sortie standard\n"
    "  --answers FICHIER     (avec --headless) les réponses aux questions, une par ligne ; sinon\n"
    "                        l'entrée standard\n"
    "  --progress            (avec --headless) les textes d'avancement du traitement\n"
    "  --database DOSSIER    ouvre directement ce dossier de tables Paradox (chemin Windows), sans\n"
    "                        chercher l'installation du logiciel\n"
    "  --screenshots DOSSIER dessine les fenêtres en images PNG dans ce dossier\n"
    "  --help                affiche cette aide et quitte\n"
    "  --version             affiche la version et quitte\n"
    "\n"
    "Environnement : CLASSEMENT_PREFIX (le dossier de la machine Windows émulée),\n"
    "CLASSEMENT_SQL_PASSWORD (le mot de passe de SQL Server).\n"
    "\n"
    "Code de sortie :\n"
    "  0  fin normale (une base refusée car trop ancienne comprise) ;\n"
    "  1  le programme n'a pas pu démarrer ;\n"
    "  2  ligne de commande incorrecte, fichier de réponses illisible ou réponse qui ne convient\n"
    "     pas à la question ;\n"
    "  3  une question n'a pas trouvé de réponse (--headless) ;\n"
    "  4  le dernier traitement a été interrompu par une erreur : les courriers déjà classés le\n"
    "     restent, un nouveau traitement termine le travail ;\n"
    "  5  aucun écran pour les fenêtres, et --headless n'a pas été demandé ;\n"
    "  6  traitement refusé : un autre traitement est en cours sur cette base (fichier\n"
    "     Classement.verrou du dossier de la base).\n";

// What a start without a display says, instead of the toolkit's abort.
void TellNoDisplay(const std::string& reason) {
  std::cerr << "classement-courriers : " << reason << "\n"
            << "Ce programme montre des fenêtres : lancez-le dans une session graphique, ou sans\n"
               "fenêtre ni écran avec\n"
               "  classement-courriers --headless [--answers FICHIER] [--progress]\n"
               "(classement-courriers --help pour l'aide).\n";
}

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

std::string HelpText() { return std::string(kUsage) + kHelpBody; }

bool DisplayMissing(const std::function<const char*(const char*)>& get) {
  const auto named = [&get](const char* variable) {
    const char* value = get(variable);
    return value != nullptr && *value != '\0';
  };
#ifdef _WIN32
  (void)named;
  return false;  // Windows always has its desktop.
#else
  std::string platform = named("QT_QPA_PLATFORM") ? get("QT_QPA_PLATFORM") : "";
  platform = platform.substr(0, platform.find(':'));  // "xcb:option=..." names the platform xcb
  if (platform.empty()) return !named("DISPLAY") && !named("WAYLAND_DISPLAY");
  if (platform == "xcb") return !named("DISPLAY");
  if (platform.starts_with("wayland")) return !named("WAYLAND_DISPLAY");
  return false;  // offscreen, minimal, vnc, eglfs, linuxfb...: no display server to name
#endif
}

std::variant<ProgramOptions, std::string> ParseOptions(const std::vector<std::string>& arguments) {
  ProgramOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--progress") {
      options.progress = true;
    } else if (argument == "--answers" || argument == "--database" || argument == "--screenshots") {
      std::optional<std::string> given = value();
      if (!given || given->empty()) return argument + " demande une valeur";
      if (argument == "--answers") options.answers_file = given;
      if (argument == "--database") options.database_folder = given;
      if (argument == "--screenshots") options.screenshots_dir = given;
    } else {
      return "option inconnue : " + argument;
    }
  }
  if (!options.headless && (options.answers_file || options.progress)) {
    return "--answers et --progress demandent --headless";
  }
  return options;
}

int RunProgram(int argc, char** argv, const ProgramParts& parts) {
  // The command line first, before the toolkit: --help and --version answer on any machine.
  const bool headless = HasArgument(argc, argv, "--headless");
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  auto parsed = ParseOptions(arguments);
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << "classement-courriers : " << *problem << '\n' << kUsage;
    return EndEarly(headless, kExitUsage);
  }
  const ProgramOptions options = std::get<ProgramOptions>(parsed);
  if (options.help) {
    std::cout << HelpText();
    return kExitOk;
  }
  if (options.version) {
    std::cout << "classement-courriers " << kProgramVersion << '\n';
    return kExitOk;
  }

  // The headless mode and the screenshots never need a display; the windows do.
  const bool windows = !options.headless && !options.screenshots_dir;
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

  std::unique_ptr<Machine> machine;
  try {
    machine = parts.make_machine();
  } catch (const std::exception& e) {
    std::cerr << "classement-courriers : " << e.what() << '\n';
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
      std::cerr << "classement-courriers : fichier de réponses illisible : " << *options.answers_file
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
