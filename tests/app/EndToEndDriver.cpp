// The program on the real file system of a prefix folder, the real database engine and the real
// run, for the end-to-end test while the platform's registry is not part of the build: the
// registry is the fake one, which --database never reaches. Everything else is what main.cpp
// makes.
#include <memory>

#include "FakeMachine.h"
#include "app/Program.h"
#include "engine/Engine.h"
#include "platform/Platform.h"
#include "reclassify/Reclassification.h"

using namespace classement;

int main(int argc, char** argv) {
  ProgramParts parts;
  parts.make_machine = [] {
    auto machine = std::make_unique<Machine>();
    const std::string prefix = DefaultPrefix();
    machine->files = NewFileSystem(prefix);
    machine->settings = NewSettingsFiles(prefix);
    machine->registry = std::make_unique<testing::FakeRegistry>();
    machine->program_folder = ProgramFolder(prefix);
    machine->numbers = NumberFormat('.');
    db::EngineSettings engine_settings = db::DefaultEngineSettings();
    engine_settings.private_dir = machine->program_folder;
    machine->engine = db::NewEngine(*machine->files, engine_settings);
    return machine;
  };
  parts.run = [](const RunComponents& components) { RunReclassification(components); };
  return RunProgram(argc, argv, parts);
}
