/*
 * Reads CSV from a stream one record per call, character by character, with the line number kept
 * between calls for error messages. An empty cell without quotes becomes nullopt and a quoted
 * empty one an empty string: a,,"" gives "a", nullopt and "".
 */
#include "tools/pxwrite/CsvRows.h"

namespace classement::paradox {

bool CsvRows::Next(std::vector<std::optional<std::string>>& cells) {
  cells.clear();
  int c = in_.get();
  // The end here means no more records; after some text it closes a last record without a line
  // end.
  if (c == EOF) return false;
  ++line_;
  const long first_line = line_;
  std::string cell;
  bool quoted = false;
  for (;; c = in_.get()) {
    // A quote opens a quoted cell at its very start; later in a cell it is plain text.
    if (c == '"' && cell.empty() && !quoted) {
      quoted = true;
      for (;;) {
        c = in_.get();
        if (c == EOF) throw CsvError("guillemet non fermé (ligne " + std::to_string(first_line) + ")");
        if (c == '\n') ++line_;
        if (c == '"') {
          if (in_.peek() == '"') {
            in_.get();
            cell += '"';
            continue;
          }
          break;
        }
        cell += static_cast<char>(c);
      }
      c = in_.get();
      if (c == '\r' && in_.peek() == '\n') c = in_.get();
      if (c != ',' && c != '\n' && c != EOF) {
        throw CsvError("texte après un guillemet fermant (ligne " + std::to_string(line_) + ")");
      }
    } else if (c == '\r' && in_.peek() == '\n') {
      // Drops the CR of a CRLF; the loop then reads the LF, which ends the record.
      continue;
    }
    if (c == ',' || c == '\n' || c == EOF) {
      if (quoted || !cell.empty()) {
        cells.emplace_back(std::move(cell));
      } else {
        cells.emplace_back(std::nullopt);
      }
      cell.clear();
      quoted = false;
      if (c != ',') return true;
      continue;
    }
    cell += static_cast<char>(c);
  }
}

}  // namespace classement::paradox
