// The SQL layer over a folder of table files, with the table reader given: it runs the parsed
// SELECT (projection, WHERE conditions joined by AND) one row at a time.
//
// Comparison rules of a WHERE condition: NULL never matches; a numeric column compares as a
// number (a string constant must then read as a number, else the query is refused); a text column
// compares with a string constant byte for byte, case counting (a number constant against a text
// column is refused: the intent would be ambiguous). Dates, times, logicals and blobs compare by
// the text the reader gives them ("2020-01-31", "True"). RecordCount opens the table a second time and
// counts (all rows from the reader's exact count without a WHERE, else the matching rows), so
// no row is kept in memory.
#pragma once

#include <memory>
#include <string>

#include "engine/Connection.h"
#include "engine/paradoxsql/TableSource.h"
#include "platform/FileSystem.h"

namespace classement::db {

std::shared_ptr<Connection> OpenTableConnection(FileSystem& files, const std::string& folder, int default_code_page,
                                                TableOpener opener);

}  // namespace classement::db
