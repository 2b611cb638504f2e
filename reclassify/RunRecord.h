// What became of each LETTERS row in a run, as the run's report (and anything built on it) reads
// it: one record a row, in the order of the rows, with an outcome from a closed list.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace classement {

enum class LetterOutcome {
  kMoved,            // moved from "Letters\" into the patient folder under the stored name
  kRenamed,          // found in the patient folder under an older name, given the stored name
  kInPlace,          // already in the patient folder under the stored name
  kNotFound,         // no file under any of the names tried
  kUnsafePatientId,  // left alone: the patient id could lead outside the letters folder
  kUnsafeFileName,   // left alone: the stored name could lead outside the patient folder
  kKept,             // left where it was: a different file holds its name and could not be set aside
  kFailed,           // the move, the rename or the patient folder failed (the message shown)
};
inline constexpr std::size_t kLetterOutcomeCount = 8;

// The French label of an outcome, as the report prints it.
const char* OutcomeLabel(LetterOutcome outcome);

// What the relocation of one letter did.
struct LetterResult {
  LetterOutcome outcome = LetterOutcome::kNotFound;
  std::string found_folder;  // Windows path ending in "\" where the file was found; empty: not found
  std::string found_name;    // its name there (a derived name when the stored one was not found)
  std::string detail;        // why (an unsafe name), the message shown, the files set aside
};

// One row of LETTERS and what became of it.
struct LetterRecord {
  long long row = 0;        // 1 for the first row
  std::string letter_id;    // LETTERS_ID
  std::string patient_id;   // Patients_ID
  std::string stored_name;  // FileName
  LetterResult result;
};

// How many rows ended with each outcome.
struct OutcomeTotals {
  std::array<long long, kLetterOutcomeCount> counts{};
  void Add(LetterOutcome outcome) { ++counts[static_cast<std::size_t>(outcome)]; }
  long long Of(LetterOutcome outcome) const { return counts[static_cast<std::size_t>(outcome)]; }
  long long Rows() const {
    long long rows = 0;
    for (long long count : counts) rows += count;
    return rows;
  }
};

// Receives the run's records as the run goes. The run calls Start once it knows the database folder,
// Total once it knows the row count, Letter after each row, and Finish at its end, whether the run
// completed or was cut short by an error (`error` then holds the error's text).
class RunRecorder {
 public:
  virtual ~RunRecorder() = default;
  virtual void Start(const std::string& database_folder) = 0;
  virtual void Total(long long rows) = 0;
  virtual void Letter(const LetterRecord& record) = 0;
  virtual void Finish(bool complete, const std::string& error) = 0;
};

}  // namespace classement
