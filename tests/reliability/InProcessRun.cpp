/*
 * Runs RunReclassification against fakes that write to one shared log, with rows built in memory
 * and file operations going to the caller's FileSystem, then gathers what the fakes recorded into
 * a RunOutcome.
 */
#include "tests/reliability/InProcessRun.h"

#include <memory>

#include "reclassify/Reclassification.h"
#include "reclassify/RunJournal.h"
#include "tests/reclassify/Fakes.h"

namespace classement::reliability {

std::vector<std::vector<std::string>> LetterRows(const std::vector<practice::Letter>& letters) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(letters.size());
  for (const auto& letter : letters) {
    // The row carries the stored name, not `name_on_disk`: a letter stored as "b.doc" but lying as
    // "b.HED" gives {"2", "12", "b.doc"}. The cell order must match the column names given to
    // FakeQuery.
    rows.push_back({std::to_string(letter.letters_id), letter.patient_id, letter.file_name});
  }
  return rows;
}

RunOutcome RunInProcess(FileSystem& files, const std::string& database_folder,
                        const std::vector<practice::Letter>& letters, std::unique_ptr<AppendFile> journal_file) {
  testing::Log log;
  testing::LoggingMainWindow main(log, database_folder);
  testing::LoggingProgressWindow progress(log);
  testing::LoggingDialogs dialogs(log);
  testing::FakeQuery query({"LETTERS_ID", "Patients_ID", "FileName"}, LetterRows(letters));
  RunOutcome outcome;
  std::unique_ptr<RunJournal> journal;
  // Without a journal file the pointer stays null, and the run is handed a null journal.
  if (journal_file) journal = std::make_unique<RunJournal>(std::move(journal_file), "journal", dialogs, 0);
  try {
    RunReclassification({main, progress, dialogs, files, query, nullptr, journal.get()});
  } catch (const std::exception&) {
  }
  outcome.closed = main.closed;
  outcome.errors = dialogs.errors;
  for (const auto& line : log) {
    // 12 is the length of "information " with its blank, so only the box's text is kept, in log
    // order.
    if (line.starts_with("information ")) outcome.infos.push_back(line.substr(12));
  }
  return outcome;
}

}  // namespace classement::reliability
