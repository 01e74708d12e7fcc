#pragma once

#include <QColor>
#include <QPalette>

// Colours chosen against the palette they are drawn in, light or dark: text
// readable on its background, marks and focus rings that stand out.
namespace windows {

// The contrast ratio of two colours, from 1 to 21, as the accessibility
// guidelines compute it from their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);

// True for a colour nearer black than white.
bool IsDark(const QColor& colour);

// `colour` with as much of `over` laid on it as `amount` says (0 to 1).
QColor Blend(const QColor& colour, const QColor& over, double amount);

// `colour`, made darker or lighter (towards whichever end lies farther from
// `background`) only as far as it must be to stand at `ratio` against
// `background`; black or white when no shade of it does.
QColor WithContrast(const QColor& colour, const QColor& background, double ratio);

// Text readable on a background (4.5:1), and a mark or a ring that stands
// out against what is around it (3:1).
inline constexpr double kTextContrast = 4.5;
inline constexpr double kMarkContrast = 3.0;

// A tint for rows on `base`: the tint itself on a light base, laid thinly
// over a dark one.
QColor TintOn(const QColor& base, const QColor& tint);

// The palette with its highlight made readable under its highlighted text,
// in every colour group.
QPalette WithReadableHighlight(QPalette palette);

} // namespace windows
