// What pxdump prints, apart from its command line so that the tests can run it on a stream: the
// header facts as "# " lines, then the rows as CSV (RFC 4180 quoting, CRLF line ends) in UTF-8,
// with the field names as the first row and NULL as an empty cell.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace classement::paradox {

// The cell that stands for a value that could not be read.
inline constexpr const char* kUnreadableCell = "<illisible>";

// One CSV cell: quoted when it holds a comma, a double quote, CR or LF, with quotes doubled.
std::string CsvCell(const std::string& text);

// The values a dump could not read: each one's cell is kUnreadableCell, and the dump went on.
struct UnreadableValues {
  std::uint64_t count = 0;
  std::string first;  // where the first one lies and why ("ligne 3, champ Notes : ..."); "" if none
};

// Dumps the table at `path`. A value that cannot be read (a memo whose .MB is missing or damaged,
// a malformed date) is written as kUnreadableCell and counted in `unreadable`, and the dump goes
// on with every row. Throws ParadoxError when the table itself cannot be read (its header, a block
// of its rows); rows already written stay written, so the caller must report the failure (pxdump
// exits non-zero), and `unreadable` still counts the values met until then.
void DumpTable(const std::string& path, int default_code_page, std::ostream& out,
               UnreadableValues& unreadable);

}  // namespace classement::paradox
