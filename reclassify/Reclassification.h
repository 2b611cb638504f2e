// The reclassification run: every LETTERS row's letter moved into its patient's folder.
#pragma once

#include <ctime>
#include <string>

#include "platform/DatabaseEngine.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "reclassify/RunRecord.h"
#include "reclassify/RunWindows.h"

namespace classement {

class RunJournal;

struct RunComponents {
  RunMainWindow& main;
  RunProgressWindow& progress;
  Dialogs& dialogs;
  FileSystem& files;
  db::Query& query;  // Query1, bound to the open connection, closed
  RunRecorder* recorder = nullptr;  // told what became of every row (the run's report); may be null
  RunJournal* journal = nullptr;    // notes every file operation before it is made; may be null
};

// The folder, beside the letters folder, where a run puts the files that were in its letters' way.
inline constexpr char kSetAsideFolderName[] = "Courriers mis de côté";

// The set-aside folder of a run started at `start`: database_folder + "Courriers mis de côté\" +
// "AAAA-MM-JJ HHhMM\" (local time). It lies on the letters' disk but outside the letters folder,
// where no run ever looks for a letter.
std::string SetAsideFolder(const std::string& database_folder, std::time_t start);

// Finds one LETTERS row's file and leaves it in the patient folder under the stored name.
//
// `database_folder` ends in "\". The letters folder is database_folder + "Letters\", the patient
// folder database_folder + "Letters\" + patient_id. The candidates (stored name, then the prefix up
// to the first "." followed by "HED", "HE", "H" and nothing) are tried in order, the letters folder
// before the patient folder, and the first file found is relocated: moved from the letters folder
// into the patient folder under the stored name, or renamed in the patient folder. Not found
// anywhere: nothing changes, nothing is shown.
//
// Nothing is destroyed on the way. A file of the patient folder that is in the way (under the
// candidate's name or the stored name) is deleted only when it holds the same bytes as the letter
// that takes its place; any other is moved into `aside_folder` + patient_id + "\" under its own name
// (numbered "name (2).ext" when taken), and Dialogs::NoteSetAside names the move. When it cannot be
// set aside, it stays: a move that would replace it is not made (the copy message says why), a
// rename in the patient folder is not made (silently, as a failed rename).
//
// A move that fails shows the copy message and leaves the letter in the letters folder; whatever
// lies under the stored name stays (the move removes only its own temporary file). A move that
// fails because another run has already placed the letter (the source is gone, the target is
// there) counts as placed and shows nothing. A patient id or stored name that could lead outside
// the patient folder, or that Windows would read otherwise (see SafeName.h), leaves everything
// untouched and shows nothing. Never throws.
//
// Returns what became of the letter: where its file was found, the outcome, and the detail (why a
// name was refused, the message shown, the files set aside or deleted in its way).
LetterResult RelocateLetter(FileSystem& files, Dialogs& dialogs, const std::string& database_folder,
                            const std::string& patient_id, const std::string& stored_name,
                            const std::string& aside_folder);
// The same with the set-aside folder of a run starting now.
LetterResult RelocateLetter(FileSystem& files, Dialogs& dialogs, const std::string& database_folder,
                            const std::string& patient_id, const std::string& stored_name);

// BtExecuterClick's work. Each ordinary end clicks "&Fermer". An error that ends the run early
// (the query cannot be opened, a column is missing, the engine fails moving on) is thrown to the
// caller after the windows have been given back in a usable state; nothing already moved is undone.
void RunReclassification(const RunComponents& components);

}  // namespace classement
