/*
 * Copies the designed font, then gives the copy an ordered list of families and a pixel height;
 * weight and slant stay as designed.
 */
#include "windows/window_font.h"

#include <QStringList>

namespace windows {

QFont WithFallback(const QFont& designed, int pixelHeight)
{
    QFont font(designed);
    const QString face = designed.family();
    const bool fixedPitch = face.compare(QLatin1String("Fixedsys"), Qt::CaseInsensitive) == 0;
    QStringList families{face};
    if (fixedPitch) {
        families << QStringLiteral("Fixedsys Excelsior") << QStringLiteral("DejaVu Sans Mono")
                 << QStringLiteral("Liberation Mono") << QStringLiteral("Courier New") << QStringLiteral("monospace");
        // The hint guides Qt's matching only when none of the listed families is found.
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    } else {
        families << QStringLiteral("Microsoft Sans Serif") << QStringLiteral("DejaVu Sans")
                 << QStringLiteral("Liberation Sans") << QStringLiteral("Arial") << QStringLiteral("sans-serif");
        font.setStyleHint(QFont::SansSerif);
    }
    font.setFamilies(families);
    // This replaces a point size in the copy, so pointSize() then returns -1.
    font.setPixelSize(pixelHeight);
    return font;
}

} // namespace windows
