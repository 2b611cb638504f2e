/*
 * Takes the program from its command line to its exit code. RunProgram parses the options, answers
 * help and version, then hands over to the undo, to the windows or to RunHeadless. The machine,
 * the run and the windows come in through ProgramParts, so the same road serves a real run and a
 * plan. In headless mode the transcript closes with an exit event, written on one of three ways
 * out: EndEarly before the wizard exists, the stop callback inside a prompt, or the end of
 * RunHeadless. Help and version return without that event.
 */
#include "app/Program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "app/AppTexts.h"
#include "app/Answers.h"
#include "app/DirectDatabase.h"
#include "app/ExitCodes.h"
#include "app/Headless.h"
#include "app/JsonLines.h"
#include "app/PlanEvents.h"
#include "app/HeadlessDialogs.h"
#include "app/UndoProgram.h"
#include "version/ProgramVersion.h"

namespace classement {
namespace {

// Kept apart from the body because a faulty command line prints these lines alone, after the
// problem.
constexpr const char* kUsage =
    "Utilisation : classement-courriers [--headless [--answers FICHIER] [--progress]]\n"
    "                                   [--database DOSSIER] [--screenshots DOSSIER]\n"
    "              classement-courriers --undo JOURNAL\n"
    "              classement-courriers --plan [--answers FICHIER] [--progress] [--database DOSSIER]\n"
    "              classement-courriers --help | --version\n";

constexpr const char* kHelpBody =
    "\n"
    "Range chaque courrier des patients du dossier Letters de la base dans le dossier de son\n"
    "patient (Patch de classement des courriers). Sans option, montre ses fenêtres.\n"
    "\n"
    "  --headless            sans fenêtre ni écran : l'assistant suit les réponses données ; un\n"
    "                        événement JSON par ligne sur la sortie standard\n"
    "  --plan                comme --headless, mais sans rien écrire : ni clé du registre, ni\n"
    "                        fichier de paramètres, ni configuration du moteur, ni verrou, ni\n"
    "                        dossier, ni courrier déplacé ; chaque écriture évitée est un\n"
    "                        événement {\"event\":\"plan\",...} et le rapport « ... plan.csv » dit\n"
    "                        ce que le traitement ferait de chaque courrier\n"
    "  --answers FICHIER     (avec --headless ou --plan) les réponses aux questions, une par\n"
    "                        ligne ; sinon l'entrée standard\n"
    "  --progress            (avec --headless ou --plan) les textes d'avancement du traitement\n"
    "                        (sur un terminal, --headless dessine aussi une barre d'avancement\n"
    "                        sur la sortie d'erreur : nombre, rythme, temps restant)\n"
    "  --database DOSSIER    ouvre directement ce dossier de tables Paradox (chemin Windows), sans\n"
    "                        chercher l'installation du logiciel\n"
    "  --screenshots DOSSIER dessine les fenêtres en images PNG dans ce dossier\n"
    "  --undo JOURNAL        remet chaque courrier qu'un traitement a déplacé ou renommé à son\n"
    "                        ancienne place, d'après le journal de ce traitement ; refuse, courrier\n"
    "                        par courrier, là où le fichier a changé depuis ou sa place est prise,\n"
    "                        et écrit son propre rapport ; sans fenêtre\n"
    "  --help                affiche cette aide et quitte\n"
    "  --version             affiche la version et quitte\n"
    "\n"
    "Environnement : CLASSEMENT_PREFIX (le dossier de la machine Windows émulée),\n"
    "CLASSEMENT_SQL_PASSWORD (le mot de passe de SQL Server).\n"
    "\n"
    "Chaque traitement écrit son rapport (un fichier CSV, une ligne par courrier) et son journal\n"
    "(« .journal.csv », chaque opération sur les fichiers) dans le dossier Rapports du dossier de\n"
    "données du programme (le préfixe sous Linux, %ProgramData%\\Classement sous Windows).\n"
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
    "     Classement.verrou du dossier de la base) ;\n"
    "  7  (--undo) des courriers n'ont pas pu être remis à leur place : le rapport de\n"
    "     l'annulation dit lesquels et pourquoi.\n";

// Looks at the raw arguments, starting after the program's name. RunProgram needs it because a
// failed parse yields no options, yet must still know whether to write an exit event.
bool HasArgument(int argc, char** argv, const char* wanted) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], wanted) == 0) return true;
  }
  return false;
}

// The headless mode: the wizard without a window, the answers for the user, a transcript of JSON
// events on the standard output.
int RunHeadless(const ProgramOptions& options, const ProgramParts& given) {
  // A plan is the same road over a machine that writes nothing.
  ProgramParts parts = given;
  // A plan needs both its machine and its run. With only one of them, a normal part would stay in
  // use, so the plan is refused before any machine is made.
  if (options.plan) {
    if (!given.make_plan_machine || !given.plan_run) {
      std::cerr << "classement-courriers : cette version du programme ne sait pas faire de plan (--plan)\n";
      return EndEarly(true, kExitUsage);
    }
    parts.make_machine = given.make_plan_machine;
    parts.run = given.plan_run;
  }
  std::unique_ptr<Machine> machine = MakeMachineOrSay(parts);
  if (!machine) return EndEarly(true, kExitStartFailure);
  std::ifstream answers_file;
  // The file is declared outside the test because the answer source below is built on this stream
  // and reads from it during the whole run.
  if (options.answers_file) {
    answers_file.open(*options.answers_file);
    if (!answers_file) {
      std::cerr << "classement-courriers : fichier de réponses illisible : " << *options.answers_file
                << '\n';
      return EndEarly(true, kExitUsage);
    }
  }
  AnswerSource answers(options.answers_file ? static_cast<std::istream&>(answers_file) : std::cin);
  EventWriter events(std::cout);
  // A prompt that cannot be answered ends the program at once, from deep inside a handler.
  const std::string title = app_texts::kApplicationTitle;
  // This callback must not return. The lock is released first, so its end comes before the exit
  // event. The writer and the machine are captured by reference, and both live until RunHeadless
  // ends.
  HeadlessDialogs dialogs(events, answers, std::cerr, title, [&events, &machine](int code) {
    if (machine->run_lock) machine->run_lock->Release();  // no destructor runs after _Exit
    events.Write(JsonObject().Text("event", "exit").Number("code", code));
    std::fflush(nullptr);
    std::_Exit(code);
  });
  // Each change the plan keeps from the disk is an event of the transcript.
  if (machine->plan_log) {
    // The sink is set before the wizard is built, so changes held back from its very first step
    // are reported as well.
    machine->plan_log->SetSink([&events](const PlannedChange& change) { events.Write(PlanEvent(change)); });
  }
  ApplicationShell shell(title, dialogs);
  // The code is kept outside the block so that the wizard, the progress window and the bar are
  // destroyed before the closing events are written.
  int code = kExitOk;
  {
    HeadlessView view;
    Wizard wizard(ServicesOf(*machine, dialogs), shell, view);
    WireWizard(wizard, options, parts);
    HeadlessProgress progress;
    if (options.progress) {
      progress.SetStatusObserver([&events](const std::string& text) {
        events.Write(JsonObject().Text("event", "progress").Text("text", text));
      });
    }
    // On a terminal, unattended runs on a server see how far the run is.
    TerminalProgressBar bar(std::cerr);
    // When the error stream is redirected to a file, no bar is set and the gauge calls do nothing.
    // The status texts depend on --progress instead.
    if (StandardErrorIsTerminal()) progress.SetBar(&bar);
    wizard.SetProgressWindow(&progress);
    code = FinalExitCode(*machine, RunHeadlessLoop(wizard, shell, dialogs, answers, events));
  }
  if (machine->plan_log) {
    // The lock's end belongs to the plan's transcript, before its exit event.
    if (machine->run_lock) machine->run_lock->Release();
    // The writer is declared after the machine and so is destroyed before it. Removing the sink
    // keeps a late change from reaching a writer that is gone, or from following the exit event.
    machine->plan_log->SetSink({});
  }
  // By now the lock of a plan has been released and its sink removed, so this is the last event of
  // the transcript.
  events.Write(JsonObject().Text("event", "exit").Number("code", code));
  return code;
}

}  // namespace

std::string HelpText() { return std::string(kUsage) + kHelpBody; }

// Variables are read through the function passed in, not straight from the environment. One that
// is set but empty counts as missing.
bool DisplayMissing(const std::function<const char*(const char*)>& get) {
  const auto named = [&get](const char* variable) {
    const char* value = get(variable);
    return value != nullptr && *value != '\0';
  };
#ifdef _WIN32
  (void)named;
  return false;  // Windows always has its desktop.
#else
  // The named platform decides which variable matters. With DISPLAY alone set, "xcb" or no
  // platform at all finds a display, while "wayland" does not.
  std::string platform = named("QT_QPA_PLATFORM") ? get("QT_QPA_PLATFORM") : "";
  platform = platform.substr(0, platform.find(':'));  // "xcb:option=..." names the platform xcb
  if (platform.empty()) return !named("DISPLAY") && !named("WAYLAND_DISPLAY");
  if (platform == "xcb") return !named("DISPLAY");
  if (platform.starts_with("wayland")) return !named("WAYLAND_DISPLAY");
  return false;  // offscreen, minimal, vnc, eglfs, linuxfb...: no display server to name
#endif
}

// Gives the options, or the text of the first problem found. Options may come in any order, since
// the rules on combining them are checked after the loop. When an option with a value is repeated,
// the last value wins.
std::variant<ProgramOptions, std::string> ParseOptions(const std::vector<std::string>& arguments) {
  ProgramOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Taking a value also moves the loop forward, so the value is not read as an option. In
    // "--database C:\B --headless" the loop sees --database, then --headless. The next word is
    // taken whatever it looks like.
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
    } else if (argument == "--plan") {
      options.plan = true;
      // A plan counts as headless from here on, so it accepts --answers and --progress and cannot
      // be joined with --undo.
      options.headless = true;
    } else if (argument == "--progress") {
      options.progress = true;
    } else if (argument == "--answers" || argument == "--database" || argument == "--screenshots" ||
               argument == "--undo") {
      std::optional<std::string> given = value();
      // A missing value and an empty one are refused alike, so an option that is set holds a text
      // that is not empty.
      if (!given || given->empty()) return argument + " demande une valeur";
      if (argument == "--answers") options.answers_file = given;
      if (argument == "--database") options.database_folder = given;
      if (argument == "--screenshots") options.screenshots_dir = given;
      if (argument == "--undo") options.undo_journal = given;
    } else {
      return "option inconnue : " + argument;
    }
  }
  // Without this rule the two options would be silently ignored when the windows are shown.
  if (!options.headless && (options.answers_file || options.progress)) {
    return "--answers et --progress demandent --headless";
  }
  // --answers and --progress need no mention: without --headless they were refused just above, and
  // with it this test refuses the line.
  if (options.undo_journal && (options.headless || options.database_folder || options.screenshots_dir)) {
    return "--undo ne se combine ni avec --headless, ni avec --database, ni avec --screenshots";
  }
  return options;
}

int RunProgram(int argc, char** argv, const ProgramParts& parts) {
  // The command line first, before the toolkit: --help and --version answer on any machine.
  const bool headless = HasArgument(argc, argv, "--headless") || HasArgument(argc, argv, "--plan");
  // The program's name is skipped; the minimum keeps the range valid even when argc is 0.
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  auto parsed = ParseOptions(arguments);
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << "classement-courriers : " << *problem << '\n' << kUsage;
    return EndEarly(headless, kExitUsage);
  }
  const ProgramOptions options = std::get<ProgramOptions>(parsed);
  // Help comes before version when both are given. Both come after parsing, so an unknown option
  // beside --help still ends with the usage error.
  if (options.help) {
    std::cout << HelpText();
    return kExitOk;
  }
  if (options.version) {
    std::cout << "classement-courriers " << kProgramVersion << '\n';
    return kExitOk;
  }

  // The undo is chosen before windows are considered, so it needs no display.
  if (options.undo_journal) return RunUndo(*options.undo_journal, parts);
  if (!options.headless) {
    if (parts.windows) return parts.windows(argc, argv, options, parts);
    TellNoDisplay("cette version du programme n'a pas de fenêtres.");
    return kExitNoDisplay;
  }
  return RunHeadless(options, parts);
}

// The lock is passed as a plain pointer that the machine still owns, and it is null when the
// machine has none. The services must therefore not be used after the machine is gone.
Services ServicesOf(Machine& machine, Dialogs& dialogs) {
  return Services{*machine.files,  *machine.settings, *machine.registry,
                  *machine.engine, dialogs,           machine.numbers,
                  machine.program_folder, machine.sql_password, machine.run_lock.get()};
}

// The discovery is wired first and --database after it, so the direct opening is the last way of
// locating the installation to be set.
void WireWizard(Wizard& wizard, const ProgramOptions& options, const ProgramParts& parts) {
  if (parts.wire_discovery) parts.wire_discovery(wizard);
  if (options.database_folder) {
    // The folder is copied into the callback, which thus does not depend on the options. The
    // wizard is captured by reference and is the one that holds the callback.
    const std::string folder = *options.database_folder;
    wizard.SetLocateHostInstallation([&wizard, folder] { OpenDatabaseDirectly(wizard, folder); });
  }
  wizard.SetReclassificationRun(parts.run);
}

// A refused lock takes precedence over the code of the loop, so a run turned away ends with
// kExitRunLocked even if the wizard closed normally.
int FinalExitCode(const Machine& machine, int code) {
  return machine.run_lock && machine.run_lock->Refused() ? kExitRunLocked : code;
}

// A failure becomes a line on the error stream and a null pointer, so callers test the pointer
// instead of catching. Exceptions not derived from std::exception pass through.
std::unique_ptr<Machine> MakeMachineOrSay(const ProgramParts& parts) {
  try {
    return parts.make_machine();
  } catch (const std::exception& e) {
    std::cerr << "classement-courriers : " << e.what() << '\n';
    return nullptr;
  }
}

// Returns the code unchanged so that a caller can leave in one statement. Outside headless mode
// nothing is written, since no one reads a transcript there.
int EndEarly(bool headless, int code) {
  if (headless) EventWriter(std::cout).Write(JsonObject().Text("event", "exit").Number("code", code));
  return code;
}

// Only the first line depends on the caller; the advice to use --headless is the same for each
// reason. The caller chooses the exit code.
void TellNoDisplay(const std::string& reason) {
  std::cerr << "classement-courriers : " << reason << "\n"
            << "Ce programme montre des fenêtres : lancez-le dans une session graphique, ou sans\n"
               "fenêtre ni écran avec\n"
               "  classement-courriers --headless [--answers FICHIER] [--progress]\n"
               "(classement-courriers --help pour l'aide).\n";
}

}  // namespace classement
