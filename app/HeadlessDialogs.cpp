/*
 * Turns each dialog call into an event and, where a reply is needed, reads one answer and
 * translates it into the return value. An answer is tried once, with no second prompt: a missing
 * or unfitting one ends in StopWith, which never returns. The event is written before the answer
 * is read, so the transcript shows the question even when the program stops on it. The writer,
 * answer source and error stream are held by reference and must outlive the object.
 */
#include "app/HeadlessDialogs.h"

#include <cstdlib>
#include <utility>

#include "app/AppTexts.h"
#include "app/ExitCodes.h"
#include "app/DialogTexts.h"

namespace classement {
namespace {

// The return after the switch covers a value outside the enumerators, which is then named "plain".
const char* KindName(MessageKind kind) {
  switch (kind) {
    case MessageKind::kError:
      return "error";
    case MessageKind::kWarning:
      return "warning";
    case MessageKind::kInformation:
      return "information";
    case MessageKind::kPlain:
      return "plain";
  }
  return "plain";
}

}  // namespace

HeadlessDialogs::HeadlessDialogs(EventWriter& events, AnswerSource& answers, std::ostream& errors,
                                 std::string application_title, Stop stop)
    : events_(events),
      answers_(answers),
      errors_(errors),
      application_title_(std::move(application_title)),
      stop_(std::move(stop)) {}

void HeadlessDialogs::WriteMessage(const char* kind, const std::string& caption,
                                   const std::string& text) {
  events_.Write(JsonObject().Text("event", "message").Text("kind", kind).Text("caption", caption).Text(
      "text", text));
}

void HeadlessDialogs::ShowMessage(MessageKind kind, const std::string& text) {
  WriteMessage(KindName(kind), CaptionOf(kind, application_title_), text);
}

void HeadlessDialogs::ShowApplicationError(const std::string& text) {
  WriteMessage("error", application_title_, text);
}

// The match is exact, so "Yes" or "y" is rejected. No return is needed at the end because
// RejectAnswer is [[noreturn]].
bool HeadlessDialogs::Confirm(const std::string& text) {
  WriteMessage("confirmation", app_texts::kConfirmationCaption, text);
  const std::string answer = NextAnswerFor("confirmation");
  if (answer == "yes") return true;
  if (answer == "no") return false;
  RejectAnswer("confirmation", answer, "yes or no");
}

std::optional<std::string> HeadlessDialogs::OpenFile(const OpenDialogSettings& settings) {
  events_.Write(JsonObject()
                    .Text("event", "open-dialog")
                    .Text("fileName", settings.file_name)
                    .Text("filter", settings.filter)
                    .Text("initialDir", settings.initial_dir));
  const std::string answer = NextAnswerFor("open-dialog");
  if (answer == "cancel") return std::nullopt;
  constexpr std::string_view kOpen = "open ";
  // The size test refuses "open " with nothing after it. The rest is taken as it stands, blanks
  // included: "open C:\My Base\a.db" gives "C:\My Base\a.db".
  if (answer.rfind(kOpen, 0) == 0 && answer.size() > kOpen.size()) {
    return answer.substr(kOpen.size());
  }
  RejectAnswer("open-dialog", answer, "open PATH or cancel");
}

void HeadlessDialogs::NoteSetAside(const std::string& from, const std::string& to) {
  events_.Write(JsonObject().Text("event", "set-aside").Text("from", from).Text("to", to));
}

void HeadlessDialogs::NoteReport(const std::string& path) {
  events_.Write(JsonObject().Text("event", "report").Text("path", path));
}

void HeadlessDialogs::NoteJournal(const std::string& path) {
  events_.Write(JsonObject().Text("event", "journal").Text("path", path));
}

void HeadlessDialogs::NoteReportProblem(const std::string& text) {
  events_.Write(JsonObject().Text("event", "report-problem").Text("text", text));
}

void HeadlessDialogs::Beep() { events_.Write(JsonObject().Text("event", "beep")); }

// The no-answer event goes out before StopWith, since nothing written after that call would
// appear. StopWith never returns, which is why the optional can be read without another test.
std::string HeadlessDialogs::NextAnswerFor(const std::string& /*prompt*/) {
  std::optional<std::string> answer = answers_.Next();
  if (!answer) {
    events_.Write(JsonObject().Text("event", "no-answer"));
    StopWith(kExitNoAnswer);
  }
  return *answer;
}

// The explanation goes to the error stream, not into the transcript. It is flushed here because
// std::_Exit does not flush C++ streams.
void HeadlessDialogs::RejectAnswer(const std::string& prompt, const std::string& answer,
                                   const std::string& expected) {
  errors_ << "classement-courriers: the answer \"" << answer << "\" does not fit the " << prompt
          << " prompt (expected " << expected << ")\n";
  errors_.flush();
  StopWith(kExitBadAnswer);
}

void HeadlessDialogs::StopWith(int exit_code) {
  stop_(exit_code);
  // The callback must not return; if it does, leave all the same rather than go on with a made-up
  // answer.
  std::_Exit(exit_code);
}

}  // namespace classement
