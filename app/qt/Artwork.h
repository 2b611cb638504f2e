// The pictures of the windows, from the resources that the build draws (app/artwork).
#pragma once

#include <QPixmap>

namespace classement {

QPixmap FolderPicture();        // 32 × 32: an open folder holding a document
QPixmap FolderSearchPicture();  // 48 × 32: the folder with a magnifier
QPixmap FileCopyStrip();        // the 31 animation frames side by side, 272 × 60 each

}  // namespace classement
