/*
 * Scales a window laid out by fixed positions, together with its controls and fonts. The
 * constructor records sizes, geometries and fonts as they are at 100 percent, so it must run once
 * the form is laid out; later scaling starts from those records, and rounding does not add up over
 * repeated zooms. SetPercent applies a scale and then calls Arrange, which places the controls and
 * shares out any room beyond the smallest size.
 */
#include "windows/main/window_zoom.h"

#include <algorithm>
#include <cmath>

namespace windows {

namespace {

int Scaled(double pixels, double scale)
{
    return int(std::lround(pixels * scale));
}

QFont ScaledFont(QFont font, double scale)
{
    // A font is sized either in pixels or in points, and the one in use is scaled; a pixel size
    // never falls below 1.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, Scaled(font.pixelSize(), scale)));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

} // namespace

WindowZoom::WindowZoom(QWidget* window) : window_(window), size_(window->size())
{
    fonts_.push_back({window, window->font()});
    // Only direct children are placed, since their geometry is relative to the window; widgets
    // deeper down are left to their parents.
    for (QWidget* control : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (control->isWindow())
            continue;
        controls_.push_back({control, control->geometry(), {}});
    }
    // At all depths, but only widgets with a font of their own: the others inherit theirs from a
    // parent.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isWindow() && control->testAttribute(Qt::WA_SetFont))
            fonts_.push_back({control, control->font()});
    }
}

void WindowZoom::Follow(QWidget* control, Qt::Edges edges)
{
    for (Control& at : controls_)
        if (at.widget == control)
            at.follows = edges;
    Arrange();
}

QSize WindowZoom::SmallestAt(int percent) const
{
    const double scale = percent / 100.0;
    return {Scaled(size_.width(), scale), Scaled(size_.height(), scale)};
}

QSize WindowZoom::SizeAt(int percent) const
{
    const double scale = percent / 100.0;
    // room_ is kept in 100 percent units: a base width of 800 with 40 to spare gives 1200 + 60 =
    // 1260 at 150 percent.
    return SmallestAt(percent) + QSize(Scaled(room_.width(), scale), Scaled(room_.height(), scale));
}

void WindowZoom::SetPercent(int percent, QSize size)
{
    percent = std::clamp(percent, kSmallest, kLargest);
    percent -= percent % kStep;
    percent_ = percent;
    const double scale = percent / 100.0;
    for (const Font& font : fonts_)
        if (font.widget)
            font.widget->setFont(ScaledFont(font.font, scale));
    if (onScale)
        onScale(scale);
    // A maximized or full-screen window keeps its size, and Arrange then shares out whatever room
    // that leaves at the new scale.
    const QSize smallest = SmallestAt(percent);
    window_->setMinimumSize(smallest);
    if (!(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        window_->resize(size.expandedTo(smallest));
    Arrange();
}

void WindowZoom::Arrange()
{
    const double scale = percent_ / 100.0;
    const QSize smallest = SmallestAt(percent_);
    const int wider = std::max(0, window_->width() - smallest.width());
    const int taller = std::max(0, window_->height() - smallest.height());
    room_ = QSizeF(wider / scale, taller / scale);
    // An edge that follows moves by the whole surplus. With 50 pixels to spare at 100 percent, a
    // control from 10 to 110 stretches to 10 to 160 when only its right edge follows, and moves to
    // 60 to 160 when both sides do.
    for (const Control& control : controls_) {
        if (!control.widget)
            continue;
        const QRect& at = control.geometry;
        int left = Scaled(at.x(), scale);
        int top = Scaled(at.y(), scale);
        int right = left + Scaled(at.width(), scale);
        int bottom = top + Scaled(at.height(), scale);
        if (control.follows & Qt::LeftEdge)
            left += wider;
        if (control.follows & Qt::RightEdge)
            right += wider;
        if (control.follows & Qt::TopEdge)
            top += taller;
        if (control.follows & Qt::BottomEdge)
            bottom += taller;
        control.widget->setGeometry(left, top, right - left, bottom - top);
    }
}

// Tries sizes downwards from the wanted one and takes the first whose window and frame fit the
// area; the frame is not scaled. kSmallest is returned untested, so it can come back even for an
// area too small for it.
int WindowZoom::Fitting(int wanted, const QSize& area, const QSize& frame) const
{
    for (int percent = std::min(wanted, kLargest); percent > kSmallest; percent -= kStep) {
        const QSize smallest = SmallestAt(percent);
        if (smallest.width() + frame.width() <= area.width() && smallest.height() + frame.height() <= area.height())
            return percent;
    }
    return kSmallest;
}

} // namespace windows
