// Used only while the build has no Paradox reader library: every table open is refused.
#include "engine/paradoxsql/TableSource.h"
#include "platform/Errors.h"

namespace classement::db {

TableOpener ParadoxTableOpener() {
  return [](const std::string&, const std::string& shown_path, int) -> std::unique_ptr<TableSource> {
    throw EDatabaseError("Lecteur de tables Paradox absent de cette construction : " + shown_path);
  };
}

}  // namespace classement::db
