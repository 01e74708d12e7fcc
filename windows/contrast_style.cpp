#include "windows/contrast_style.h"

#include "windows/contrast.h"

#include <QPainter>
#include <QStyleOption>

namespace windows {

namespace {

// A control's ring; a row's is thinner, so that it covers no part of the
// row's text (the underscores of "_OK_" lie on the row's last pixels).
constexpr int kRingWidth = 2;
constexpr int kRowRingWidth = 1;

void DrawRing(const QStyleOption& option, QPainter& painter, int width = kRingWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(ContrastStyle::RingColour(option.palette), width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(option.rect).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
    painter.restore();
}

bool HasFocus(const QStyleOption* option)
{
    return option && (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_Enabled);
}

} // namespace

QColor ContrastStyle::RingColour(const QPalette& palette)
{
    return WithContrast(palette.color(QPalette::Highlight), palette.color(QPalette::Window), kMarkContrast);
}

void ContrastStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    if (element == PE_FrameFocusRect) {
        // The row's own ring, against the row it is drawn on.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFocusRect*>(option)) {
            QStyleOptionFocusRect against = *frame;
            if (frame->backgroundColor.isValid())
                against.palette.setColor(QPalette::Window, frame->backgroundColor);
            DrawRing(against, *painter, kRowRingWidth);
            return;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_FrameLineEdit && HasFocus(option))
        DrawRing(*option, *painter);
}

void ContrastStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    if (element == CE_PushButton && option) {
        // The style's own ring is drawn only after Tab; this one always.
        QStyleOption plain = *option;
        QProxyStyle::drawControl(element, option, painter, widget);
        if (HasFocus(&plain))
            DrawRing(plain, *painter);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ContrastStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                       const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ComboBox && HasFocus(option))
        DrawRing(*option, *painter);
}

} // namespace windows
