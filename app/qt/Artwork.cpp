#include "app/qt/Artwork.h"

#include <QtGlobal>

// The resources live in a static library: they must be registered by name before the first use.
static void RegisterArtwork() { Q_INIT_RESOURCE(artwork); }

namespace classement {
namespace {

QPixmap Load(const char* path) {
  static const bool registered = (RegisterArtwork(), true);
  (void)registered;
  return QPixmap(QString::fromLatin1(path));
}

}  // namespace

QPixmap FolderPicture() { return Load(":/artwork/folder.png"); }
QPixmap FolderSearchPicture() { return Load(":/artwork/folder-search.png"); }
QPixmap FileCopyStrip() { return Load(":/artwork/filecopy.png"); }

}  // namespace classement
