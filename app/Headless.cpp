#include "app/Headless.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <optional>
#include <string>

#include "app/ExitCodes.h"
#include "app/FMain.h"

namespace classement {
namespace {

std::optional<std::string> ShownCaption(const TMain& main, const char* name) {
  const auto* label = main.findChild<QLabel*>(name);
  if (label == nullptr || !label->isVisible()) return std::nullopt;
  return label->text().toStdString();
}

bool Clickable(const QAbstractButton* button) {
  return button != nullptr && button->isVisible() && button->isEnabled();
}

}  // namespace

int RunHeadlessLoop(TMain& main, ApplicationShell& shell, HeadlessDialogs& dialogs,
                    AnswerSource& answers, EventWriter& events) {
  constexpr const char* kExpected =
      "click BtExecuter, click SbRechercherSource, click BtFermer or close";
  main.show();
  for (;;) {
    QCoreApplication::processEvents();
    if (shell.TerminateRequested() || !main.isVisible()) break;
    const auto* executer = main.findChild<QAbstractButton*>("BtExecuter");
    events.Write(JsonObject()
                     .Text("event", "idle")
                     .Number("step", main.CurrentStep())
                     .Text("LSource", main.SourceCaption())
                     .OptionalText("Label7", ShownCaption(main, "Label7"))
                     .OptionalText("Label8", ShownCaption(main, "Label8"))
                     .Boolean("BtExecuter", Clickable(executer)));
    const std::optional<std::string> answer = answers.Next();
    if (!answer || *answer == "close") {
      main.close();
      continue;
    }
    constexpr std::string_view kClick = "click ";
    if (answer->rfind(kClick, 0) != 0) dialogs.RejectAnswer("idle", *answer, kExpected);
    const std::string name = answer->substr(kClick.size());
    if (name != "BtExecuter" && name != "SbRechercherSource" && name != "BtFermer") {
      dialogs.RejectAnswer("idle", *answer, kExpected);
    }
    auto* button = main.findChild<QAbstractButton*>(QString::fromStdString(name));
    if (!Clickable(button)) {
      dialogs.RejectAnswer("idle", *answer, name + " to be shown and enabled");
    }
    button->click();
  }
  return main.RunCutShort() ? kExitRunCutShort : kExitOk;
}

}  // namespace classement
