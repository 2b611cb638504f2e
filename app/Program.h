// The program's start, shared by the executable and the test driver: options, the windows in
// their order, and the message loop (Qt's, or the headless mode's).
//
//   classement-courriers [--headless [--answers FILE] [--progress]] [--database FOLDER]
//                        [--screenshots DIR]
//   classement-courriers --help | --version
//
// The command line is read before the toolkit starts, so that --help, --version and a bad option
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

#include "app/FMain.h"
#include "discovery/RunLock.h"
#include "platform/DatabaseEngine.h"
#include "platform/FileSystem.h"
#include "platform/Numbers.h"
#include "platform/Registry.h"
#include "platform/SettingsFile.h"

namespace classement {

// The objects of the machine, owned for the program's life.
struct Machine {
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

struct ProgramParts {
  // Makes the machine's objects; may throw (the program then exits with kExitStartFailure).
  std::function<std::unique_ptr<Machine>()> make_machine;
  // Binds step 1 and the browse button to the main window; empty when the discovery layer is not
  // part of the build.
  std::function<void(TMain&)> wire_discovery;
  // The reclassification run behind "&Exécuter".
  TMain::Run run;
};

struct ProgramOptions {
  bool headless = false;
  std::optional<std::string> answers_file;
  bool progress = false;
  std::optional<std::string> database_folder;
  std::optional<std::string> screenshots_dir;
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

}  // namespace classement
