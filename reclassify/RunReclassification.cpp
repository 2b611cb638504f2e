#include <ctime>
#include <exception>
#include <string>

#include "platform/WindowsPath.h"
#include "reclassify/Messages.h"
#include "reclassify/Reclassification.h"
#include "reclassify/SafeName.h"

namespace classement {
namespace {

constexpr const char* kSearching = "Recherche des courriers créés...";
constexpr const char* kNothingToDo =
    "Aucun enregistrement a corriger n'a été trouvé. Le programme va être fermé.";
constexpr const char* kDone = "La modification des courriers est terminée. Le programme va être fermé.";

// The windows as an error that ends the run leaves them: the user gets a working main window back
// before the default error box shows the error.
void GiveWindowsBack(const RunComponents& c) {
  c.progress.Hide();
  c.main.StopAnimation();
  c.main.SetBusyCursor(false);
  c.main.SetEnabled(true);
}

// One row: its patient folder made sure of, then its letter relocated. A folder that cannot be
// created shows the folder message and the letter is not looked for.
// The row's stored name is read where the run has always read it: once the patient folder is made
// sure of (a missing column then fails after that folder, as it always has).
LetterResult HandleRow(const RunComponents& c, const std::string& database_folder,
                       const std::string& aside_folder, LetterRecord& record) {
  // A patient id that is empty, or that could lead outside the letters folder, names no folder we
  // may create; its letter stays where it is, as for a letter that is missing.
  if (const char* why = UnsafeFolderNameReason(record.patient_id)) {
    record.stored_name = c.query.FieldIndex("FileName") >= 0 ? c.query.FieldAsString("FileName") : std::string();
    return LetterResult{LetterOutcome::kUnsafePatientId, {}, {},
                        std::string("identifiant de patient refusé : ") + why};
  }

  const std::string patient_folder = Concat({database_folder, "Letters\\", record.patient_id});
  if (!c.files.FolderExists(patient_folder)) {
    const Status created = c.files.CreateFolder(patient_folder);
    if (!created.ok()) {
      record.stored_name = c.query.FieldIndex("FileName") >= 0 ? c.query.FieldAsString("FileName") : std::string();
      std::string message = FolderMessage(patient_folder, created.description());
      c.dialogs.ShowMessage(MessageKind::kError, message);
      return LetterResult{LetterOutcome::kFailed, {}, {}, std::move(message)};
    }
  }
  record.stored_name = c.query.FieldAsString("FileName");
  return RelocateLetter(c.files, c.dialogs, database_folder, record.patient_id, record.stored_name, aside_folder);
}

// Steps up to the last row; the caller closes the query and the program.
void WalkLetters(const RunComponents& c) {
  c.main.SetEnabled(false);
  c.main.SetBusyCursor(true);

  const std::string database_folder = WithTrailingBackslash(c.main.SourceCaption());
  c.main.SetSourceCaption(database_folder);
  if (c.recorder != nullptr) c.recorder->Start(database_folder);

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
  long long counter = 0;
  std::string status;  // its storage serves every letter
  LetterRecord record;  // likewise
  while (!c.query.Eof()) {
    ++counter;
    record.row = counter;
    record.letter_id = c.query.FieldAsString("LETTERS_ID");
    status.assign("Gestion du courrier n°")
        .append(record.letter_id)
        .append(" (")
        .append(std::to_string(counter))
        .append("/")
        .append(std::to_string(c.query.RecordCount()))
        .append(")");
    c.progress.SetStatus(status);
    c.progress.SetPosition(counter);
    c.main.ProcessMessages();
    record.patient_id = c.query.FieldAsString("Patients_ID");
    record.result = HandleRow(c, database_folder, aside_folder, record);
    if (c.recorder != nullptr) c.recorder->Letter(record);
    c.query.Next();
  }

  c.progress.Hide();
  c.main.StopAnimation();
  c.main.SetBusyCursor(false);
  c.main.SetEnabled(true);
  c.main.ProcessMessages();
  if (c.recorder != nullptr) c.recorder->Finish(true, {});
  c.dialogs.ShowMessage(MessageKind::kInformation, kDone);
}

}  // namespace

void RunReclassification(const RunComponents& components) {
  // The report is finished before any box of the end shows: a run left at its last box is told
  // whole.
  try {
    WalkLetters(components);
  } catch (const std::exception& e) {
    if (components.recorder != nullptr) components.recorder->Finish(false, e.what());
    GiveWindowsBack(components);
    throw;
  } catch (...) {
    if (components.recorder != nullptr) components.recorder->Finish(false, "erreur inconnue");
    GiveWindowsBack(components);
    throw;
  }
  components.query.Close();
  components.main.ClickClose();
}

}  // namespace classement
