#include <ctime>
#include <deque>
#include <exception>
#include <optional>
#include <string>

#include "platform/WindowsPath.h"
#include "reclassify/Messages.h"
#include "reclassify/Reclassification.h"
#include "reclassify/RunJournal.h"
#include "reclassify/SafeName.h"

namespace classement {
namespace {

constexpr const char* kSearching = "Recherche des courriers créés...";
constexpr const char* kNothingToDo =
    "Aucun enregistrement a corriger n'a été trouvé. Le programme va être fermé.";
constexpr const char* kDone = "La modification des courriers est terminée. Le programme va être fermé.";

// The rows read ahead of their handling at a time: the journal's intentions for all of them reach
// the disk in one sync before the first of their letters moves.
constexpr std::size_t kRowsAhead = 1024;

// The windows as an error that ends the run leaves them: the user gets a working main window back
// before the default error box shows the error.
void GiveWindowsBack(const RunComponents& c) {
  c.progress.Hide();
  c.main.StopAnimation();
  c.main.SetBusyCursor(false);
  c.main.SetEnabled(true);
}

// A row read ahead of its handling. A read that failed keeps its error, to be thrown where the run
// would have met it reading the row in place: before the row's status (its LETTERS_ID), after it
// (its Patients_ID), once the patient folder is made sure of (its FileName), or once the row is
// handled (the step to the next row). Nothing is read after a failure but the FileName's.
struct AheadRow {
  enum class Failure { kNone, kLetterId, kPatientId, kNext };
  std::string letter_id;
  std::string patient_id;
  std::string stored_name;
  std::exception_ptr stored_name_error;
  Failure failure = Failure::kNone;
  std::exception_ptr error;
};

// Reads up to kRowsAhead rows from the query's current one; stops at the first failure.
void ReadAhead(const RunComponents& c, std::deque<AheadRow>& ahead) {
  while (ahead.size() < kRowsAhead && !c.query.Eof()) {
    AheadRow& row = ahead.emplace_back();
    try {
      row.letter_id = c.query.FieldAsString("LETTERS_ID");
    } catch (...) {
      row.failure = AheadRow::Failure::kLetterId;
      row.error = std::current_exception();
      return;
    }
    try {
      row.patient_id = c.query.FieldAsString("Patients_ID");
    } catch (...) {
      row.failure = AheadRow::Failure::kPatientId;
      row.error = std::current_exception();
      return;
    }
    try {
      row.stored_name = c.query.FieldAsString("FileName");
    } catch (...) {
      row.stored_name_error = std::current_exception();  // thrown only if the row needs it
    }
    try {
      c.query.Next();
    } catch (...) {
      row.failure = AheadRow::Failure::kNext;
      row.error = std::current_exception();
      return;
    }
  }
}

// One row: its patient folder made sure of, then its letter relocated. A folder that cannot be
// created shows the folder message and the letter is not looked for.
LetterResult HandleRow(const RunComponents& c, const std::string& database_folder,
                       const std::string& aside_folder, const AheadRow& row) {
  // A patient id that is empty, or that could lead outside the letters folder, names no folder we
  // may create; its letter stays where it is, as for a letter that is missing.
  if (const char* why = UnsafeFolderNameReason(row.patient_id)) {
    return LetterResult{LetterOutcome::kUnsafePatientId, {}, {},
                        std::string("identifiant de patient refusé : ") + why};
  }

  const std::string patient_folder = Concat({database_folder, "Letters\\", row.patient_id});
  if (!c.files.FolderExists(patient_folder)) {
    const Status created = c.files.CreateFolder(patient_folder);
    if (!created.ok()) {
      std::string message = FolderMessage(patient_folder, created.description());
      c.dialogs.ShowMessage(MessageKind::kError, message);
      return LetterResult{LetterOutcome::kFailed, {}, {}, std::move(message)};
    }
  }
  if (row.stored_name_error) std::rethrow_exception(row.stored_name_error);
  return RelocateLetter(c.files, c.dialogs, database_folder, row.patient_id, row.stored_name, aside_folder);
}

// Steps up to the last row; the caller closes the query and the program. `handled` counts the rows
// handled.
void WalkLetters(const RunComponents& c, long long& handled) {
  c.main.SetEnabled(false);
  c.main.SetBusyCursor(true);

  const std::string database_folder = WithTrailingBackslash(c.main.SourceCaption());
  c.main.SetSourceCaption(database_folder);
  if (c.recorder != nullptr) c.recorder->Start(database_folder);
  if (c.journal != nullptr) c.journal->Begin(database_folder);

  c.progress.SetStatus(kSearching);
  c.progress.SetBarVisible(false);
  c.progress.Show();
  c.main.ProcessMessages();

  c.query.ClearSql();
  c.query.AddSql("SELECT * FROM LETTERS");
  c.query.Open();

  if (c.recorder != nullptr) c.recorder->Total(c.query.RecordCount());
  if (c.query.RecordCount() < 1) {
    // The cursor stays the hourglass on this path: the program closes right after the message.
    c.main.SetEnabled(true);
    c.progress.Hide();
    c.main.ProcessMessages();
    if (c.recorder != nullptr) c.recorder->Finish(true, {});
    if (c.journal != nullptr) c.journal->End(0, true);
    c.dialogs.ShowMessage(MessageKind::kInformation, kNothingToDo);
    return;
  }

  c.main.StartAnimation();
  c.progress.SetMaximum(c.query.RecordCount());
  c.progress.SetPosition(0);
  c.progress.SetBarVisible(true);
  c.main.ProcessMessages();

  // One set-aside folder for the whole run.
  const std::string aside_folder = SetAsideFolder(database_folder, std::time(nullptr));
  std::string status;  // its storage serves every letter
  LetterRecord record;  // likewise
  std::deque<AheadRow> ahead;
  for (;;) {
    if (ahead.empty()) {
      ReadAhead(c, ahead);
      if (ahead.empty()) break;
      if (c.journal != nullptr) {
        long long row_number = handled;
        for (const AheadRow& row : ahead) {
          ++row_number;
          if (row.failure == AheadRow::Failure::kLetterId || row.failure == AheadRow::Failure::kPatientId) break;
          c.journal->Intend(row_number, row.patient_id, row.stored_name,
                            Concat({database_folder, "Letters\\", row.patient_id, "\\", row.stored_name}));
        }
        c.journal->Commit();
      }
    }
    const AheadRow row = std::move(ahead.front());
    ahead.pop_front();
    if (row.failure == AheadRow::Failure::kLetterId) std::rethrow_exception(row.error);
    const long long counter = handled + 1;
    status.assign("Gestion du courrier n°")
        .append(row.letter_id)
        .append(" (")
        .append(std::to_string(counter))
        .append("/")
        .append(std::to_string(c.query.RecordCount()))
        .append(")");
    c.progress.SetStatus(status);
    c.progress.SetPosition(counter);
    c.main.ProcessMessages();
    if (row.failure == AheadRow::Failure::kPatientId) std::rethrow_exception(row.error);
    if (c.journal != nullptr) c.journal->SetRow(counter);
    record.row = counter;
    record.letter_id = row.letter_id;
    record.patient_id = row.patient_id;
    record.stored_name = row.stored_name;
    record.result = HandleRow(c, database_folder, aside_folder, row);
    handled = counter;
    if (c.recorder != nullptr) c.recorder->Letter(record);
    if (row.failure == AheadRow::Failure::kNext) std::rethrow_exception(row.error);
  }

  c.progress.Hide();
  c.main.StopAnimation();
  c.main.SetBusyCursor(false);
  c.main.SetEnabled(true);
  c.main.ProcessMessages();
  if (c.recorder != nullptr) c.recorder->Finish(true, {});
  if (c.journal != nullptr) c.journal->End(handled, true);
  c.dialogs.ShowMessage(MessageKind::kInformation, kDone);
}

}  // namespace

void RunReclassification(const RunComponents& components) {
  // With a journal, every operation on the disk goes through it.
  std::optional<JournalingFileSystem> journaling;
  if (components.journal != nullptr) journaling.emplace(components.files, *components.journal);
  const RunComponents c{components.main, components.progress, components.dialogs,
                        journaling ? static_cast<FileSystem&>(*journaling) : components.files,
                        components.query, components.recorder, components.journal};
  // The report and the journal are finished before any box of the end shows: a run left at its
  // last box is told whole.
  long long handled = 0;
  const auto cut_short = [&](const std::string& error) {
    if (c.recorder != nullptr) c.recorder->Finish(false, error);
    if (c.journal != nullptr) c.journal->End(handled, false);
    GiveWindowsBack(c);
  };
  try {
    WalkLetters(c, handled);
  } catch (const std::exception& e) {
    cut_short(e.what());
    throw;
  } catch (...) {
    cut_short("erreur inconnue");
    throw;
  }
  c.query.Close();
  c.main.ClickClose();
}

}  // namespace classement
