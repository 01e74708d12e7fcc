/*
 * Measures how well two colours stand apart and shifts one until they do. Luminance feeds
 * ContrastRatio and IsDark; WithContrast uses both to pick a direction and to test each Blend on
 * the way. The palette and tint helpers are built on these, and no state is kept.
 */
#include "windows/contrast.h"

#include <algorithm>
#include <cmath>

namespace windows {

namespace {

double Channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Channel(rgb.red()) + 0.7152 * Channel(rgb.green()) + 0.0722 * Channel(rgb.blue());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // Dividing the lighter by the darker makes the argument order irrelevant. Black against white
    // gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The threshold solves 1.05 / (L + 0.05) = (L + 0.05) / 0.05, so L = sqrt(0.0525) - 0.05, about
// 0.179.
bool IsDark(const QColor& colour)
{
    // Where black and white stand at the same ratio against the colour.
    return Luminance(colour) < 0.179;
}

QColor Blend(const QColor& colour, const QColor& over, double amount)
{
    const QColor a = colour.toRgb();
    const QColor b = over.toRgb();
    const auto mix = [amount](int x, int y) { return int(std::lround(x + (y - x) * amount)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QColor WithContrast(const QColor& colour, const QColor& background, double ratio)
{
    if (ContrastRatio(colour, background) >= ratio)
        return colour.toRgb();
    const QColor end = IsDark(background) ? QColor(Qt::white) : QColor(Qt::black);
    // The least step towards the far end that reaches the ratio.
    for (int step = 1; step <= 20; ++step) {
        const QColor tried = Blend(colour, end, step / 20.0);
        if (ContrastRatio(tried, background) >= ratio)
            return tried;
    }
    // Step 20 already tries the end colour itself, so this is reached only when black or white
    // falls short too. The better of them gives about 4.58 at worst, so 4.5 is always met in the
    // loop.
    return end;
}

QColor TintOn(const QColor& base, const QColor& tint)
{
    return IsDark(base) ? Blend(base, tint, 0.3) : tint;
}

QPalette WithReadableHighlight(QPalette palette)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text = palette.color(group, QPalette::HighlightedText);
        const QColor highlight = palette.color(group, QPalette::Highlight);
        palette.setColor(group, QPalette::Highlight, WithContrast(highlight, text, kTextContrast));
    }
    return palette;
}

} // namespace windows
