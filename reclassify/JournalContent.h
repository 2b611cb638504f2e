// A run's journal read back (see RunJournal.h for the file): what an undo works from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileFacts.h"

namespace classement {

enum class JournalOperation {
  kFolder,        // "dossier": a folder made (to)
  kMove,          // "déplacement": from moved to to
  kCopy,          // "copie": from copied to to
  kRename,        // "renommage": from renamed to to, in its folder
  kDelete,        // "suppression": from deleted (a file holding the bytes of the row's letter)
  kReplace,       // "remplacement": from replaced by the move that follows (the same bytes)
  kRemoveFolder,  // "suppression de dossier": the empty folder from removed
};

// The journal's word for an operation.
const char* JournalOperationName(JournalOperation operation);

struct JournalEntry {
  JournalOperation operation = JournalOperation::kMove;
  long long row = 0;
  std::string from;
  std::string to;
  std::optional<FileFacts> facts;  // of `from` before the operation; none when not noted
};

struct JournalIntention {
  long long row = 0;
  std::string patient_id;
  std::string stored_name;
  std::string target;
};

struct JournalContent {
  std::string database_folder;  // Windows path ending in "\"
  std::string start;            // the run's start, as written
  std::vector<JournalIntention> intentions;
  std::vector<JournalEntry> operations;  // in the order they were noted
  bool ended = false;     // the end line is there
  bool complete = false;  // and says the run went to its last row
  long long rows_handled = 0;
  long long unreadable_lines = 0;  // lines that are not a journal's (a torn last line among them)
};

// One line's fields, ";" between them, quotes as a spreadsheet writes them.
std::vector<std::string> SplitCsvLine(std::string_view line);

// "2026-12-17T16:54:03.123456789Z" back to nanoseconds since 1970; nullopt when malformed.
std::optional<std::int64_t> ParseUtcTimeText(std::string_view text);

// Reads a journal's whole text. Nullopt, with `problem` in French, when its first line is not a
// journal's; a line that cannot be read further on is counted and passed over.
std::optional<JournalContent> ParseJournal(std::string_view text, std::string& problem);

}  // namespace classement
