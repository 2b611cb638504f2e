// The exit status of classement-courriers.
//
//   0  the program ended normally: "&Fermer", the end of the run, a database refused as too old,
//      the main window closed (in the headless mode also when no answer is left at an idle point);
//   1  the program could not start (the machine's objects could not be made, or Qt failed);
//   2  a bad command line, an answers file that cannot be read, or an answer that does not fit
//      its prompt (headless mode);
//   3  a prompt needed an answer and none was left (headless mode);
//   4  the last run over the letters was cut short by an error (the database server silent past
//      its timeout, the link lost, the server's error in the middle of the rows): the letters
//      already moved stay moved, and a new run finishes the job;
//   5  the windows had no display to appear on (none named in the environment, or the one named
//      cannot be reached), and --headless was not given: nothing was read or moved;
//   6  the run was refused by the lock of its database folder: another run is going on there (or
//      its lock file is unreadable, or cannot be created), or the user declined to take over the
//      lock of a run that seems interrupted. Nothing in the folder was touched;
//   7  (--undo) some operations of the run could not be undone (the file changed since, its old
//      place is taken, it is nowhere to be found, or the journal stops short): the undo's report
//      says which; everything else is back.
#pragma once

namespace classement {

inline constexpr int kExitOk = 0;
inline constexpr int kExitStartFailure = 1;
inline constexpr int kExitBadAnswer = 2;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoAnswer = 3;
inline constexpr int kExitRunCutShort = 4;
inline constexpr int kExitNoDisplay = 5;
inline constexpr int kExitRunLocked = 6;
inline constexpr int kExitUndoIncomplete = 7;

}  // namespace classement
