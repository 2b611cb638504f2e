// The toolkit's own texts in French: the standard buttons ("Annuler", "Fermer"), the edit fields'
// context menu, and every text of a standard dialog the windows show. The utility's own texts are
// French already; without this the toolkit's would stay English.
#pragma once

#include <QCoreApplication>

namespace classement {

// Installs Qt's French translation for the application's life, looked for in Qt's translations
// folder, then in a "translations" folder beside the executable (a program shipped without a
// system Qt). False when none is found: the toolkit's texts then stay English, nothing else
// changes.
bool InstallToolkitFrench(QCoreApplication& application);

}  // namespace classement
