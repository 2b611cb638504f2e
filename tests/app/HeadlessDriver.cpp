// The program with the fake machine, for the headless transcript tests. Step 1, the browse button
// and the run are played by small scenes chosen with CLASSEMENT_TEST_SCENE, so that every kind of
// prompt and event shows up in a transcript:
//   (unset)   step 1 does nothing
//   prompts   a confirmation, then the file-open dialog; a chosen file's folder leads to step 2
//   throw     step 1 throws an engine error
// CLASSEMENT_TEST_VERSION, when set, fills the VERSION table that --database reads.
#include <cstdlib>
#include <string>

#include "FakeMachine.h"
#include "app/Program.h"
#include "platform/Errors.h"
#include "platform/WindowsPath.h"

using namespace classement;
using namespace classement::testing;

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void SelectFolder(Wizard& main) {
  Dialogs& dialogs = main.GetServices().dialogs;
  std::optional<std::string> chosen = dialogs.OpenFile(main.OpenDialog());
  if (!chosen) {
    dialogs.Beep();
    return;
  }
  main.SetSourceCaption(ExtractFilePath(*chosen));
  main.SetDatabaseVersionText("4,3");
  main.Advance();
}

}  // namespace

int main(int argc, char** argv) {
  FakeDatabaseContent content;  // outlives the machine, which the program's start owns
  ProgramParts parts;
  parts.make_machine = [&content]() -> std::unique_ptr<Machine> {
    auto machine = std::make_unique<Machine>();
    const std::string version = Environment("CLASSEMENT_TEST_VERSION");
    if (!version.empty()) {
      content.tables["VERSION"] = {{{"MODULE", "DATABASE"}, {"VERSION", version}}};
    }
    machine->files = std::make_unique<FakeFileSystem>();
    machine->settings = std::make_unique<FakeSettingsFiles>();
    machine->registry = std::make_unique<FakeRegistry>();
    machine->engine = std::make_unique<FakeEngine>(content);
    machine->numbers = NumberFormat(',');
    machine->program_folder = "C:\\Prog\\";
    return machine;
  };
  const std::string scene = Environment("CLASSEMENT_TEST_SCENE");
  parts.wire_discovery = [scene](Wizard& main) {
    main.SetSelectDatabaseFolder([&main] { SelectFolder(main); });
    main.SetLocateHostInstallation([&main, scene] {
      Dialogs& dialogs = main.GetServices().dialogs;
      if (scene == "prompts") {
        if (dialogs.Confirm("\"Vantrope.exe\" a été trouvé dans \"C:\\Quorvane\".\rOui ?")) {
          dialogs.ShowMessage(MessageKind::kInformation, "Réponse\toui");
        } else {
          dialogs.ShowMessage(MessageKind::kWarning, "Réponse non");
        }
        main.SetPromptVisible(true);
        SelectFolder(main);
      } else if (scene == "throw") {
        throw EDatabaseError("Table VERSION introuvable");
      }
    });
  };
  parts.run = [](const RunComponents& c) {
    c.main.SetEnabled(false);
    c.progress.SetStatus("Recherche des courriers créés...");
    c.progress.Show();
    c.main.ProcessMessages();
    c.progress.SetStatus("Gestion du courrier n°7 (1/1)");
    c.progress.Hide();
    c.main.SetEnabled(true);
    c.dialogs.ShowMessage(MessageKind::kInformation,
                          "La modification des courriers est terminée. Le programme va être fermé.");
    c.main.ClickClose();
  };
  return RunProgram(argc, argv, parts);
}
