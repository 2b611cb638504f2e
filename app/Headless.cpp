/*
 * Plays the wizard as a loop of prompts and answers. Each turn writes an idle event, takes one
 * answer and turns it into a wizard call; clicks and the first showing go through the shell's
 * Guard. The loop looks only at TerminateRequested, so closing too must pass through the wizard.
 * An answer that does not fit goes to RejectAnswer, which ends the program.
 */
#include "app/Headless.h"

#include <optional>
#include <string>
#include <string_view>

#include "app/ExitCodes.h"

namespace classement {
namespace {

// A hidden label becomes null in the event, which a reader can tell from a shown label whose text
// is empty.
std::optional<std::string> Shown(bool shown, const std::string& text) {
  if (!shown) return std::nullopt;
  return text;
}

}  // namespace

int RunHeadlessLoop(Wizard& wizard, ApplicationShell& shell, HeadlessDialogs& dialogs,
                    AnswerSource& answers, EventWriter& events) {
  constexpr const char* kExpected =
      "click BtExecuter, click SbRechercherSource, click BtFermer or close";
  shell.Guard([&wizard] { wizard.FormShow(); });
  while (!shell.TerminateRequested()) {
    const WizardControls& controls = wizard.Controls();
    events.Write(JsonObject()
                     .Text("event", "idle")
                     .Number("step", wizard.CurrentStep())
                     .Text("LSource", controls.source_caption)
                     .OptionalText("Label7", Shown(controls.title_shown, controls.title_text))
                     .OptionalText("Label8", Shown(controls.version_shown, controls.version_text))
                     .Boolean("BtExecuter", wizard.ExecuteClickable()));
    const std::optional<std::string> answer = answers.Next();
    // Running out of answers counts as "close". The loop condition still decides the end: without
    // a termination request, the next turn writes a new idle event.
    if (!answer || *answer == "close") {
      wizard.CloseFromTitleBar();
      continue;
    }
    constexpr std::string_view kClick = "click ";
    // RejectAnswer does not return, so from here on the prefix is certain: "click BtFermer" leaves
    // "BtFermer".
    if (answer->rfind(kClick, 0) != 0) dialogs.RejectAnswer("idle", *answer, kExpected);
    const std::string name = answer->substr(kClick.size());
    if (name == "BtExecuter") {
      if (!wizard.ExecuteClickable()) dialogs.RejectAnswer("idle", *answer, name + " to be shown and enabled");
      shell.Guard([&wizard] { wizard.BtExecuterClick(); });
    } else if (name == "SbRechercherSource") {
      if (!wizard.BrowseClickable()) dialogs.RejectAnswer("idle", *answer, name + " to be shown and enabled");
      shell.Guard([&wizard] { wizard.SbRechercherSourceClick(); });
    } else if (name == "BtFermer") {
      if (!wizard.Controls().window_enabled) {
        dialogs.RejectAnswer("idle", *answer, name + " to be shown and enabled");
      }
      shell.Guard([&wizard] { wizard.BtFermerClick(); });
    } else {
      dialogs.RejectAnswer("idle", *answer, kExpected);
    }
  }
  return wizard.RunCutShort() ? kExitRunCutShort : kExitOk;
}

}  // namespace classement
