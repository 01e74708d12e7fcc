#include "windows/main/window_zoom.h"

#include <algorithm>
#include <cmath>

namespace windows {

namespace {

int Scaled(int pixels, double scale)
{
    return int(std::lround(pixels * scale));
}

QFont ScaledFont(QFont font, double scale)
{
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
    for (QWidget* control : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (control->isWindow())
            continue;
        controls_.push_back({control, control->geometry()});
    }
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isWindow() && control->testAttribute(Qt::WA_SetFont))
            fonts_.push_back({control, control->font()});
    }
}

void WindowZoom::SetPercent(int percent)
{
    percent = std::clamp(percent, kSmallest, kLargest);
    percent -= percent % kStep;
    percent_ = percent;
    const double scale = percent / 100.0;
    window_->setFixedSize(Scaled(size_.width(), scale), Scaled(size_.height(), scale));
    for (const Font& font : fonts_)
        if (font.widget)
            font.widget->setFont(ScaledFont(font.font, scale));
    for (const Control& control : controls_) {
        if (!control.widget)
            continue;
        const QRect& at = control.geometry;
        control.widget->setGeometry(Scaled(at.x(), scale), Scaled(at.y(), scale), Scaled(at.width(), scale),
                                    Scaled(at.height(), scale));
    }
    if (onScale)
        onScale(scale);
}

int WindowZoom::Fitting(int wanted, const QSize& area, const QSize& frame) const
{
    for (int percent = std::min(wanted, kLargest); percent > kSmallest; percent -= kStep) {
        const double scale = percent / 100.0;
        if (Scaled(size_.width(), scale) + frame.width() <= area.width()
            && Scaled(size_.height(), scale) + frame.height() <= area.height())
            return percent;
    }
    return kSmallest;
}

} // namespace windows
