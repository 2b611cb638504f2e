// The program's start, shared by the executable and the test driver: options, then the headless
// mode (here, free of any window toolkit) or the front end with windows that the build provides
// (the Qt windows on Linux), which creates the windows in their order and runs the message loop.
//
//   classement-courriers [--headless [--answers FILE] [--progress]] [--database FOLDER]
//                        [--screenshots DIR]
//   classement-courriers --undo JOURNAL
//   classement-courriers --plan [--answers FILE] [--progress] [--database FOLDER]
//   classement-courriers --help | --version
//
// The command line is read before any toolkit starts, so that --help, --version and a bad option
// are answered on any machine, and a missing display is told in words (kExitNoDisplay) instead of
// the toolkit's abort.
//
// The machine's objects (file system, settings files, registry, database engine) and the layers
// written elsewhere (the discovery of step 1, the reclassification run) come in through
// ProgramParts, so that the windows never depend on how they are made.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/Services.h"
#include "app/Wizard.h"
#include "discovery/RunLock.h"
#include "platform/DatabaseEngine.h"
#include "platform/FileSystem.h"
#include "platform/Numbers.h"
#include "platform/Registry.h"
#include "platform/SettingsFile.h"
#include "platform/planning/PlanLog.h"

namespace classement {

// The objects of the machine, owned for the program's life.
struct Machine {
  // A plan's machine (--plan): where the planning layers below tell the changes they keep from
  // the disk, and the real objects they read through; both let go last. Null in a real run.
  std::unique_ptr<PlanLogRelay> plan_log;
  std::shared_ptr<void> planned_over;
  std::unique_ptr<FileSystem> files;
  std::unique_ptr<SettingsFiles> settings;
  std::unique_ptr<Registry> registry;
  std::unique_ptr<db::Engine> engine;
  NumberFormat numbers{'.'};
  std::string program_folder;
  std::string sql_password;
  // The run lock of the chosen database folder, held until the program ends (null: no lock, in
  // tests that play step 1 themselves). Last, so that it is let go before the rest goes.
  std::unique_ptr<RunLockPlatform> lock_platform;
  std::unique_ptr<RunLock> run_lock;
};

struct ProgramOptions;
struct ProgramParts;

// A front end with windows: shows them (or draws them into pictures, --screenshots) until the
// program ends, and returns the exit status.
using WindowsFrontEnd =
    std::function<int(int argc, char** argv, const ProgramOptions&, const ProgramParts&)>;

struct ProgramParts {
  // Makes the machine's objects; may throw (the program then exits with kExitStartFailure).
  std::function<std::unique_ptr<Machine>()> make_machine;
  // Binds step 1 and the browse button to the wizard; empty when the discovery layer is not part
  // of the build.
  std::function<void(Wizard&)> wire_discovery;
  // The reclassification run behind "&Exécuter".
  Wizard::Run run;
  // The same for --plan: a machine whose every write is kept in memory and told (Machine::plan_log),
  // and the run over it, which writes only its report. Empty in a build that cannot plan.
  std::function<std::unique_ptr<Machine>()> make_plan_machine;
  Wizard::Run plan_run;
  // The windows; empty in a build without them (only the headless mode then).
  WindowsFrontEnd windows;
  // The native folder where runs and undos write their reports.
  std::string report_folder;
};

struct ProgramOptions {
  bool headless = false;
  bool plan = false;  // --plan: headless, and nothing written but the run's report
  std::optional<std::string> answers_file;
  bool progress = false;
  std::optional<std::string> database_folder;
  std::optional<std::string> screenshots_dir;
  std::optional<std::string> undo_journal;  // --undo: the journal of the run to undo
  bool help = false;     // --help: print the help and end
  bool version = false;  // --version: print the version and end
};

// The help text of --help (French, ends with a line break).
std::string HelpText();

// Whether the windows have nowhere to appear: no display named in the environment for the toolkit's
// platform. `get` reads an environment variable (nullptr when unset). Never true for a platform that
// needs no display (offscreen, vnc, ...).
bool DisplayMissing(const std::function<const char*(const char*)>& get);

// The options, or the message (French) that says what is wrong with them.
std::variant<ProgramOptions, std::string> ParseOptions(const std::vector<std::string>& arguments);

int RunProgram(int argc, char** argv, const ProgramParts& parts);

// For the front ends.
// The machine's objects as the windows reach them.
Services ServicesOf(Machine& machine, Dialogs& dialogs);
// Binds the wizard to step 1 (or to the folder of --database), the browse button and the run.
void WireWizard(Wizard& wizard, const ProgramOptions& options, const ProgramParts& parts);
// The exit status for `code`, unless the run lock refused the run (kExitRunLocked).
int FinalExitCode(const Machine& machine, int code);
// Makes the machine; null after saying why on the error stream (exit with kExitStartFailure).
std::unique_ptr<Machine> MakeMachineOrSay(const ProgramParts& parts);
// Ends the program before its windows exist; a headless transcript still ends with its exit event.
int EndEarly(bool headless, int code);
// Says on the error stream why the windows cannot appear, and how to run without them.
void TellNoDisplay(const std::string& reason);

}  // namespace classement
