// The way back: every letter a run moved or renamed put back where it was, from the run's journal.
//
// The journal is read from its end to its beginning, so that each operation is undone in the state
// that followed it:
//   - a move or a rename: the file goes back from its new place to its old one, under its old
//     name, when it is still the file the run moved (the size and last write time the journal
//     noted) and its old place is free; otherwise it stays, and the record says why;
//   - a file the run deleted or replaced because it held the very bytes of the row's letter: a
//     copy of the letter, once the letter is back, takes its place again;
//   - a folder the run made: removed when it is empty again, kept otherwise.
// Nothing is ever deleted: every change is a move, a rename or a copy through the file system's
// own guarantees (a complete file under one name or the other at every instant), so that an undo
// killed or cut by a power failure loses nothing and, run again, finishes the job (what is already
// back counts as such). A path of the journal outside its database folder is refused.
// A journal that stops before its end line (the run was killed) may lack the operations of its
// last rows: each row it announced without saying what became of it, whose letter may lie at its
// new place, is recorded "à vérifier" and left as it is.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/FileSystem.h"
#include "reclassify/JournalContent.h"

namespace classement {

enum class UndoOutcome {
  kPutBack,         // the file went back to its old place
  kAlreadyBack,     // it was there already (the operation was never made, or undone before)
  kCopyRestored,    // a copy of the letter took the place of the identical file the run removed
  kFolderRemoved,   // a folder the run made, empty again, removed
  kFolderKept,      // a folder the run made that holds something: kept
  kChanged,         // refused: the file changed since the run (size or last write time)
  kPlaceTaken,      // refused: another file holds the old place
  kMissing,         // the file is at neither place
  kFailed,          // the move, rename or copy failed (the file system's message)
  kToCheck,         // the journal stops before saying what became of this row's letter
  kOutside,         // refused: a path outside the database folder
};
inline constexpr std::size_t kUndoOutcomeCount = 11;

// The French label of an outcome, as the undo's report prints it.
const char* UndoOutcomeLabel(UndoOutcome outcome);
// Whether the outcome leaves something not put back.
bool IsUndoProblem(UndoOutcome outcome);

// What the undo did with one operation of the journal.
struct UndoRecord {
  long long row = 0;  // the run's row
  JournalOperation operation = JournalOperation::kMove;
  std::string from;  // where the file was (or the folder), as the undo found it
  std::string to;    // where it went back (empty when nothing moved)
  UndoOutcome outcome = UndoOutcome::kAlreadyBack;
  std::string detail;
};

class UndoRecorder {
 public:
  virtual ~UndoRecorder() = default;
  virtual void Step(const UndoRecord& record) = 0;
};

struct UndoTotals {
  std::array<long long, kUndoOutcomeCount> counts{};
  void Add(UndoOutcome outcome) { ++counts[static_cast<std::size_t>(outcome)]; }
  long long Of(UndoOutcome outcome) const { return counts[static_cast<std::size_t>(outcome)]; }
  long long Problems() const;
};

// Undoes the run the journal tells of, through `files`; each operation handled is told to
// `recorder`. Returns the totals. Never throws for a file-system failure.
UndoTotals UndoRun(FileSystem& files, const JournalContent& journal, UndoRecorder& recorder);

}  // namespace classement
