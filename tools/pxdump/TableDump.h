// What pxdump prints, apart from its command line so that the tests can run it on a stream: the
// header facts as "# " lines, then the rows as CSV (RFC 4180 quoting, CRLF line ends) in UTF-8,
// with the field names as the first row and NULL as an empty cell.
#pragma once

#include <ostream>
#include <string>

namespace classement::paradox {

// One CSV cell: quoted when it holds a comma, a double quote, CR or LF, with quotes doubled.
std::string CsvCell(const std::string& text);

// Dumps the table at `path`. Throws ParadoxError on a malformed table; rows already written stay
// written, so the caller must report the failure (pxdump exits non-zero).
void DumpTable(const std::string& path, int default_code_page, std::ostream& out);

}  // namespace classement::paradox
