// classement-courriers: the program. Makes the machine's objects and the database engine, binds
// the layers of step 1 and of the run to the wizard, and hands over to the program's start
// (app/Program.h): the headless mode, or the windows of the build's front end.
#include <cstdlib>
#include <ctime>
#include <memory>

#include "app/Program.h"
#ifdef CLASSEMENT_QT_WINDOWS
#include "app/qt/QtProgram.h"
#endif
#ifdef CLASSEMENT_WIN32_WINDOWS
#include "app/win32/Win32Program.h"
#endif
#include "connection/ConnectionProfile.h"
#include "connection/SqlLogin.h"
#include "discovery/Discovery.h"
#include "engine/Engine.h"
#include "platform/Platform.h"
#include "platform/AppendFile.h"
#include "platform/planning/PlanningFileSystem.h"
#include "platform/planning/PlanningRunLock.h"
#include "platform/planning/PlanningStores.h"
#include "reclassify/Reclassification.h"
#include "reclassify/RunJournal.h"
#include "reclassify/RunReport.h"

namespace {

using namespace classement;

std::unique_ptr<Machine> MakeMachine() {
  auto machine = std::make_unique<Machine>();
  const std::string prefix = DefaultPrefix();
  machine->files = NewFileSystem(prefix);
  machine->settings = NewSettingsFiles(prefix);
  machine->registry = NewRegistry(prefix);
  machine->program_folder = ProgramFolder(prefix);
  machine->numbers = NumberFormat::FromUserLocale();
  db::EngineSettings engine_settings = db::DefaultEngineSettings();
  engine_settings.private_dir = machine->program_folder;
  machine->engine = db::NewEngine(*machine->files, engine_settings);
  const auto own_settings = OpenSettingsFileAt(prefix + "/" + kSqlSettingsFileName);
  machine->sql_password = SqlLoginPassword(std::getenv(kSqlPasswordVariable), *own_settings);
  machine->lock_platform = NewRunLockPlatform();
  machine->run_lock = std::make_unique<RunLock>(*machine->lock_platform, *machine->files);
  return machine;
}

// The machine of a plan: the real objects underneath, each write kept in memory and told.
std::unique_ptr<Machine> MakePlanMachine() {
  std::shared_ptr<Machine> real = MakeMachine();
  auto machine = std::make_unique<Machine>();
  machine->plan_log = std::make_unique<PlanLogRelay>();
  PlanLog& log = *machine->plan_log;
  machine->files = std::make_unique<PlanningFileSystem>(*real->files, log);
  machine->settings = std::make_unique<PlanningSettingsFiles>(*real->settings, log);
  machine->registry = std::make_unique<PlanningRegistry>(*real->registry, log);
  machine->program_folder = real->program_folder;
  machine->numbers = real->numbers;
  machine->sql_password = real->sql_password;
  // The engine reads and writes its configuration and the lock files through the planning files.
  db::EngineSettings engine_settings = db::DefaultEngineSettings();
  engine_settings.private_dir = machine->program_folder;
  machine->engine = db::NewEngine(*machine->files, engine_settings);
  machine->lock_platform = std::make_unique<PlanningRunLockPlatform>(*real->lock_platform, log);
  machine->run_lock = std::make_unique<RunLock>(*machine->lock_platform, *machine->files);
  machine->planned_over = std::move(real);
  return machine;
}

// Step 1 and the browse button: the installation locator and the database folder selection.
void WireDiscovery(Wizard& main) {
  const Services& s = main.GetServices();
  db::Session& session = s.engine.DefaultSession();
  auto profile = std::make_shared<ConnectionProfile>(ProfileEnvironment{
      s.files, s.settings, session, s.engine.Configuration(), s.program_folder, s.sql_password});
  auto discovery = std::make_shared<Discovery>(DiscoveryComponents{
      main, s.dialogs, s.files, s.settings, s.registry, session, main.Db1(), main.Query1(), *profile,
      s.numbers});
  discovery->SetRunLock(s.run_lock);
  main.SetLocateHostInstallation([discovery, profile] { discovery->LocateHostInstallation(); });
  main.SetSelectDatabaseFolder([discovery, profile] { discovery->SbRechercherSourceClick(); });
}

}  // namespace

int main(int argc, char** argv) {
  ProgramParts parts;
  parts.make_machine = MakeMachine;
  // Each run writes its report into the utility's own data folder.
  parts.report_folder = NativeChild(DefaultPrefix(), kReportFolderName);
  parts.run = [report_folder = parts.report_folder](const RunComponents& components) {
    const std::time_t start = std::time(nullptr);
    const std::unique_ptr<CsvRunReport> report = OpenRunReport(report_folder, start, components.dialogs);
    // The journal beside the report; where the report could not be made, neither can it.
    const std::unique_ptr<RunJournal> journal =
        report->Writing() ? OpenRunJournal(report->Path(), start, components.dialogs) : nullptr;
    RunComponents with_report = components;
    with_report.recorder = report.get();
    with_report.journal = journal.get();
    RunReclassification(with_report);
  };
  // A plan writes its report alone, named as a plan's, and no journal: nothing moves.
  parts.make_plan_machine = MakePlanMachine;
  parts.plan_run = [report_folder = NativeChild(DefaultPrefix(), kReportFolderName)](const RunComponents& components) {
    const std::unique_ptr<CsvRunReport> report =
        OpenRunReport(report_folder, std::time(nullptr), components.dialogs, {}, /*plan=*/true);
    RunComponents with_report = components;
    with_report.recorder = report.get();
    with_report.journal = nullptr;
    RunReclassification(with_report);
  };
  parts.wire_discovery = WireDiscovery;
#ifdef CLASSEMENT_QT_WINDOWS
  parts.windows = RunQtWindows;
#endif
#ifdef CLASSEMENT_WIN32_WINDOWS
  parts.windows = win32::RunWin32Windows;
#endif
  return RunProgram(argc, argv, parts);
}
