// Opening a folder of Paradox tables directly, for test and support runs (--database FOLDER).
//
// Stands in for wizard step 1 without looking for the product's installation: the folder becomes
// LSource's caption (with its backslash), Db1 connects through a standard alias whose PATH is the
// folder, the database version is read from the VERSION table and the wizard advances to its
// summary. A failure throws (the default error box shows it) and the wizard stays on step 1.
// Before anything else the folder's run lock is taken; when it is refused the program ends.
#pragma once

#include <string>

namespace classement {

class Wizard;

inline constexpr const char* kDirectAlias = "CLASSEMENT_DIRECT";

void OpenDatabaseDirectly(Wizard& main, const std::string& folder);

}  // namespace classement
