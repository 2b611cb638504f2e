// classement-courriers --undo JOURNAL: the way back from a run, without a window.
//
// Reads the run's journal (a native path), takes the run lock of its database folder (taking over,
// with a "lock-taken-over" event, a lock whose process is gone on this machine), puts every
// letter back (reclassify/Undo.h), writes the undo's report beside the run's, and prints JSON
// events on the standard output as the headless mode does: "report" (or "report-problem"), one
// "undo-problem" for each operation not put back, then "undo" with the totals and "exit".
#pragma once

#include <string>

namespace classement {

struct ProgramParts;

// The exit status: kExitOk when everything is back, kExitUndoIncomplete when something stays, and
// kExitUsage, kExitStartFailure or kExitRunLocked when nothing could be done.
int RunUndo(const std::string& journal_path, const ProgramParts& parts);

}  // namespace classement
