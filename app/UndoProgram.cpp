/*
 * Undoes a run from its journal, telling the outcome as JSON events on the standard output and the
 * reasons for a refusal on the standard error. The journal is parsed first because it names the
 * database folder to lock. The lock is settled and the report opened before UndoRun touches the
 * files, and the recorder passes each step on as it comes. Every return goes through End, so the
 * exit event comes last.
 */
#include "app/UndoProgram.h"

#include <ctime>
#include <iostream>
#include <memory>

#include "app/ExitCodes.h"
#include "app/JsonLines.h"
#include "app/Program.h"
#include "platform/Platform.h"
#include "reclassify/JournalContent.h"
#include "reclassify/Undo.h"
#include "reclassify/UndoReport.h"

namespace classement {
namespace {

// The report, and an event for each operation that stays undone.
class TellingRecorder final : public UndoRecorder {
 public:
  // Keeps references only: the report and the event writer must outlive the recorder.
  TellingRecorder(CsvUndoReport& report, EventWriter& events) : report_(report), events_(events) {}
  void Step(const UndoRecord& record) override {
    report_.Step(record);
    // The report gets every step, but only problems become events; the successes show up as counts
    // in the closing "undo" event.
    if (!IsUndoProblem(record.outcome)) return;
    events_.Write(JsonObject()
                      .Text("event", "undo-problem")
                      .Number("row", record.row)
                      .Text("operation", JournalOperationName(record.operation))
                      .Text("from", record.from)
                      .Text("to", record.to)
                      .Text("result", UndoOutcomeLabel(record.outcome))
                      .Text("detail", record.detail));
  }

 private:
  CsvUndoReport& report_;
  EventWriter& events_;
};

// Returns the code it has just written, so the exit event and the exit status cannot differ.
int End(EventWriter& events, int code) {
  events.Write(JsonObject().Text("event", "exit").Number("code", code));
  return code;
}

// The sentence for the user goes to the error stream, which leaves only JSON events on the
// standard output.
int Refuse(EventWriter& events, const std::string& text, int code) {
  std::cerr << "classement-courriers : " << text << '\n';
  return End(events, code);
}

}  // namespace

int RunUndo(const std::string& journal_path, const ProgramParts& parts) {
  EventWriter events(std::cout);
  int error = 0;
  const std::optional<std::string> text = ReadFileAt(journal_path, error);
  // Refused before the machine is made, so a wrong path takes no lock and moves nothing.
  if (!text) {
    return Refuse(events, "journal illisible : " + journal_path + " : " + DescribeSystemError(error), kExitUsage);
  }
  std::string problem;
  const std::optional<JournalContent> journal = ParseJournal(*text, problem);
  if (!journal) return Refuse(events, "journal illisible : " + journal_path + " : " + problem, kExitUsage);

  std::unique_ptr<Machine> machine = MakeMachineOrSay(parts);
  // MakeMachineOrSay has already told the reason on the error stream; only the exit event remains
  // to be written.
  if (!machine) return End(events, kExitStartFailure);
  // One run at a time over the database: neither a run nor another undo meanwhile.
  if (machine->run_lock) {
    RunLock::Outcome lock = machine->run_lock->Acquire(journal->database_folder);
    // A lock whose process is gone on this machine (a run or an undo killed) is certainly stale:
    // taken over without asking, as nobody is there to ask. Any other stale lock is the user's call.
    for (int tries = 0; lock.state == RunLock::State::kStale && lock.process_gone && tries < 3; ++tries) {
      events.Write(JsonObject().Text("event", "lock-taken-over").Text("path", lock.lock_path));
      lock = machine->run_lock->TakeOver(journal->database_folder, lock);
    }
    // Only kTaken goes on to the undo. A missing folder counts as a usage error, the other
    // refusals as kExitRunLocked.
    switch (lock.state) {
      case RunLock::State::kTaken:
        break;
      case RunLock::State::kNoFolder:
        return Refuse(events, "le dossier de la base « " + journal->database_folder + " » n'existe pas.", kExitUsage);
      case RunLock::State::kHeld:
        return Refuse(events, RunLockHeldMessage(*machine->lock_platform, lock), kExitRunLocked);
      case RunLock::State::kStale:
        return Refuse(events,
                      "un traitement d'un autre poste, ou de plus d'un jour, a laissé son verrou « " + lock.lock_path +
                          " » : lancez le programme sans --undo pour le reprendre, puis recommencez.",
                      kExitRunLocked);
      case RunLock::State::kFailed:
        return Refuse(events, RunLockFailedMessage(lock), kExitRunLocked);
    }
  }

  const std::time_t start = std::time(nullptr);
  const std::unique_ptr<CsvUndoReport> report =
      OpenUndoReport(parts.report_folder, journal_path, journal->database_folder, start);
  // A report that cannot be written does not stop the undo: the problem is told and the letters
  // are still put back.
  if (report->Writing()) {
    events.Write(JsonObject().Text("event", "report").Text("path", report->Path()));
  } else {
    events.Write(JsonObject().Text("event", "report-problem").Text("text", report->Problem()));
  }
  // Lines that could not be read are counted and passed over, and the undo works from the rest of
  // the journal.
  if (journal->unreadable_lines > 0) {
    events.Write(JsonObject()
                     .Text("event", "journal-problem")
                     .Text("text", std::to_string(journal->unreadable_lines) +
                                       " ligne(s) du journal illisible(s), passée(s)"));
  }
  TellingRecorder recorder(*report, events);
  const UndoTotals totals = UndoRun(*machine->files, *journal, recorder);
  report->Finish(totals);
  // Asked again after Finish, so that a failure met while writing the steps or the totals is told
  // as well.
  if (!report->Problem().empty()) {
    events.Write(JsonObject().Text("event", "report-problem").Text("text", report->Problem()));
  }
  events.Write(JsonObject()
                   .Text("event", "undo")
                   .Number("put_back", totals.Of(UndoOutcome::kPutBack))
                   .Number("already_back", totals.Of(UndoOutcome::kAlreadyBack))
                   .Number("copies_restored", totals.Of(UndoOutcome::kCopyRestored))
                   .Number("folders_removed", totals.Of(UndoOutcome::kFolderRemoved))
                   .Number("folders_kept", totals.Of(UndoOutcome::kFolderKept))
                   .Number("problems", totals.Problems()));
  // Let go once the files and the report are finished, and before the exit event, so whoever waits
  // for that event can start another run at once.
  if (machine->run_lock) machine->run_lock->Release();
  return End(events, totals.Problems() == 0 ? kExitOk : kExitUndoIncomplete);
}

}  // namespace classement
