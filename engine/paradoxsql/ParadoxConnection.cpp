/*
 * Joins the SQL layer over a folder of table files to the Paradox reader that the build links in.
 */
#include "engine/paradoxsql/ParadoxConnection.h"


#include "engine/paradoxsql/TableConnection.h"

namespace classement::db {

std::shared_ptr<Connection> OpenParadoxConnection(FileSystem& files, const std::string& folder, int default_code_page) {
  return OpenTableConnection(files, folder, default_code_page, ParadoxTableOpener());
}

}  // namespace classement::db
