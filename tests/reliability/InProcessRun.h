// The reclassification run in this process, over a practice's letters, with stand-in windows and
// an in-memory LETTERS result: what the harnesses and fault tests drive.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/AppendFile.h"

#include "platform/FileSystem.h"
#include "tools/sample-practice/Practice.h"

namespace classement::reliability {

struct RunOutcome {
  bool closed = false;               // the run reached its end and clicked "&Fermer"
  std::vector<std::string> errors;   // the error boxes' texts, in order
  std::vector<std::string> infos;    // the information boxes' texts
};

// Runs RunReclassification on `files` over the LETTERS rows of `letters` (in their order), the
// database folder being `database_folder`. An error that ends the run is caught and counted as
// not closed. With `journal`, the run keeps its journal in that file.
RunOutcome RunInProcess(FileSystem& files, const std::string& database_folder,
                        const std::vector<practice::Letter>& letters, std::unique_ptr<AppendFile> journal = nullptr);


// The rows of a LETTERS result for `letters`: LETTERS_ID, Patients_ID, FileName.
std::vector<std::vector<std::string>> LetterRows(const std::vector<practice::Letter>& letters);

}  // namespace classement::reliability
