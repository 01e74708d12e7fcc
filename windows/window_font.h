#pragma once

#include <QFont>

namespace windows {

// The forms name the faces of the old system. Where they are missing, a sans
// face and a fixed-pitch face ("Fixedsys") of the same pixel height stand
// in, so that the columns of a log still line up.
QFont WithFallback(const QFont& designed, int pixelHeight);

} // namespace windows
