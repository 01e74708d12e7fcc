#pragma once

#include "platform/drives.h"

#include <QPixmap>

// The small pictures of the folder window's views, drawn in code so that
// they look the same on every desktop.
namespace folder_pictures {

// 16 x 16 pictures.
QPixmap OpenFolder();    // a folder on the way down to the current one
QPixmap CurrentFolder(); // the current folder
QPixmap ClosedFolder();  // a subfolder of the current folder
QPixmap Drive(platform::DriveKind kind);

} // namespace folder_pictures
