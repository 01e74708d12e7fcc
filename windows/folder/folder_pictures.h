#pragma once

#include "platform/drives.h"

#include <QPixmap>

// The small pictures of the folder window's views, drawn in code so that
// they look the same on every desktop.
namespace windows {

// 16 x 16 pictures.
QPixmap OpenFolderPicture();    // a folder on the way down to the current one
QPixmap CurrentFolderPicture(); // the current folder
QPixmap ClosedFolderPicture();  // a subfolder of the current folder
QPixmap DrivePicture(platform::DriveKind kind);

} // namespace windows
