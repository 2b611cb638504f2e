// The reclassification run: every LETTERS row's letter moved into its patient's folder.
#pragma once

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

// BtExecuterClick's work. Each ordinary end clicks "&Fermer". An error that ends the run early
// (the query cannot be opened, a column is missing, the engine fails moving on) is thrown to the
// caller after the windows have been given back in a usable state; nothing already moved is undone.
void RunReclassification(const RunComponents& components);

}  // namespace classement
