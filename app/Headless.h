// The headless mode: the wizard without a window, driven by answers, reported as a transcript.
//
// At each idle point an "idle" event reports the wizard's step, LSource's caption, the captions of
// Label7 and Label8 (null while hidden) and whether "&Exécuter" can be clicked; the next answer is
// then one of "click BtExecuter", "click SbRechercherSource", "click BtFermer" or "close" (the
// title bar's close button). With no answer left the window is closed. A click on a control that
// is hidden or disabled does not fit the prompt.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "app/Answers.h"
#include "app/HeadlessDialogs.h"
#include "app/JsonLines.h"
#include "app/Shell.h"
#include "app/TerminalProgress.h"
#include "app/Wizard.h"
#include "reclassify/RunWindows.h"

namespace classement {

// The wizard's window where there is none: nothing to draw, no events to process.
class HeadlessView : public WizardView {
 public:
  void Draw(const WizardControls&) override {}
  void ProcessEvents() override {}
};

// The progress window where there is none: each status text goes to the observer (when set), the
// gauge to the terminal's progress bar (when set).
class HeadlessProgress : public RunProgressWindow {
 public:
  void SetStatusObserver(std::function<void(const std::string&)> observer) {
    observer_ = std::move(observer);
  }
  void SetBar(TerminalProgressBar* bar) { bar_ = bar; }
  void SetStatus(const std::string& text) override {
    if (observer_) observer_(text);
  }
  void SetBarVisible(bool visible) override {
    if (bar_ != nullptr) bar_->SetVisible(visible);
  }
  void SetMaximum(long long maximum) override {
    if (bar_ != nullptr) bar_->SetMaximum(maximum);
  }
  void SetPosition(long long position) override {
    if (bar_ != nullptr) bar_->SetPosition(position);
  }
  void Show() override {}
  void Hide() override {
    if (bar_ != nullptr) bar_->Hide();
  }

 private:
  std::function<void(const std::string&)> observer_;
  TerminalProgressBar* bar_ = nullptr;
};

// Shows the wizard (which runs the first step evaluation) and plays the answers until the
// application is asked to terminate. Returns the exit status.
int RunHeadlessLoop(Wizard& wizard, ApplicationShell& shell, HeadlessDialogs& dialogs,
                    AnswerSource& answers, EventWriter& events);

}  // namespace classement
