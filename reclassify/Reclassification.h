// The reclassification run: every LETTERS row's letter moved into its patient's folder.
#pragma once

#include <string>

#include "platform/DatabaseEngine.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "reclassify/RunWindows.h"

namespace classement {

struct RunComponents {
  RunMainWindow& main;
  RunProgressWindow& progress;
  Dialogs& dialogs;
  FileSystem& files;
  db::Query& query;  // Query1, bound to the open connection, closed
};

// Finds one LETTERS row's file and leaves it in the patient folder under the stored name.
//
// `database_folder` ends in "\". The letters folder is database_folder + "Letters\", the patient
// folder database_folder + "Letters\" + patient_id. The candidates (stored name, then the prefix up
// to the first "." followed by "HED", "HE", "H" and nothing) are tried in order, the letters folder
// before the patient folder, and the first file found is relocated: moved from the letters folder
// into the patient folder under the stored name (older copies there removed first), or renamed in
// the patient folder. Not found anywhere: nothing changes, nothing is shown. A move that fails shows
// the copy message and leaves the letter in the letters folder. A patient id or stored name that
// could lead outside the patient folder, or that Windows would read otherwise (see SafeName.h),
// leaves everything untouched and shows nothing. Never throws; the results of deletes and renames
// are not examined, and no step ever removes the only copy of a letter.
void RelocateLetter(FileSystem& files, Dialogs& dialogs, const std::string& database_folder,
                    const std::string& patient_id, const std::string& stored_name);

// BtExecuterClick's work. Each ordinary end clicks "&Fermer". An error that ends the run early
// (the query cannot be opened, a column is missing, the engine fails moving on) is thrown to the
// caller after the windows have been given back in a usable state; nothing already moved is undone.
void RunReclassification(const RunComponents& components);

}  // namespace classement
