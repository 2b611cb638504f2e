/*
 * Tries the candidate folders in order and stops at the first whose catalogue both loads and
 * installs.
 */
#include "app/qt/ToolkitFrench.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace classement {

bool InstallToolkitFrench(QCoreApplication& application) {
  const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + "/translations"};
  for (const QString& folder : folders) {
    // The application owns the translator, so an installed one lives as long as it does; a failed
    // one is deleted before the next folder is tried.
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::French, QLocale::France), "qtbase", "_", folder) &&
        QCoreApplication::installTranslator(translator)) {
      return true;
    }
    delete translator;
  }
  return false;
}

}  // namespace classement
