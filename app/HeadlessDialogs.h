// The dialogs of the headless mode: every prompt becomes an event of the transcript, and the
// prompts that need an answer take the next one from the answer source.
//
// A confirmation takes "yes" or "no"; the file-open dialog takes "open PATH" (a Windows path) or
// "cancel"; boxes with only "OK" take nothing. When no answer is left the mode writes a
// "no-answer" event and stops with kExitNoAnswer; an answer that does not fit the prompt is
// reported on the error stream and stops with kExitBadAnswer. Stopping is the `stop` callback's
// work: it must not return (the program writes the exit event and leaves at once, so that no
// prompt loops for an answer that will never come).
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "app/Answers.h"
#include "app/JsonLines.h"
#include "platform/Dialogs.h"

namespace classement {

class HeadlessDialogs : public Dialogs {
 public:
  using Stop = std::function<void(int exit_code)>;

  HeadlessDialogs(EventWriter& events, AnswerSource& answers, std::ostream& errors,
                  std::string application_title, Stop stop);

  void ShowMessage(MessageKind kind, const std::string& text) override;
  bool Confirm(const std::string& text) override;
  std::optional<std::string> OpenFile(const OpenDialogSettings& settings) override;
  void Beep() override;
  void ShowApplicationError(const std::string& text) override;
  // A "set-aside" event naming where the file was and where it now lies.
  void NoteSetAside(const std::string& from, const std::string& to) override;
  // A "report" event with the report's path, a "report-problem" event with the problem's text.
  void NoteReport(const std::string& path) override;
  void NoteReportProblem(const std::string& text) override;
  // A "journal" event with the journal's path.
  void NoteJournal(const std::string& path) override;

  // The next answer for a prompt; stops the program when none is left.
  std::string NextAnswerFor(const std::string& prompt);
  // Reports an answer that does not fit the prompt and stops the program.
  [[noreturn]] void RejectAnswer(const std::string& prompt, const std::string& answer,
                                 const std::string& expected);

 private:
  void WriteMessage(const char* kind, const std::string& caption, const std::string& text);
  [[noreturn]] void StopWith(int exit_code);

  EventWriter& events_;
  AnswerSource& answers_;
  std::ostream& errors_;
  std::string application_title_;
  Stop stop_;
};

}  // namespace classement
