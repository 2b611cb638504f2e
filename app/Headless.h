// The headless mode's message loop: the main window waits for the user at idle points, and the
// answers say what the user does there.
//
// At each idle point an "idle" event reports the wizard's step, LSource's caption, the captions of
// Label7 and Label8 (null while hidden) and whether "&Exécuter" can be clicked; the next answer is
// then one of "click BtExecuter", "click SbRechercherSource", "click BtFermer" or "close" (the
// title bar's close button). With no answer left the main window is closed. A click on a control
// that is hidden or disabled does not fit the prompt.
#pragma once

#include "app/Answers.h"
#include "app/HeadlessDialogs.h"
#include "app/JsonLines.h"
#include "app/Shell.h"

namespace classement {

class TMain;

// Shows the main window (which runs the first step evaluation) and plays the answers until the
// application is asked to terminate. Returns the exit status.
int RunHeadlessLoop(TMain& main, ApplicationShell& shell, HeadlessDialogs& dialogs,
                    AnswerSource& answers, EventWriter& events);

}  // namespace classement
