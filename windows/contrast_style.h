#pragma once

#include <QProxyStyle>

// The application's style with a focus ring that stands out: every control
// with the focus (buttons, text fields, the code choice, list rows) gets a
// ring of the palette's highlight shaded to 3:1 at least against the window,
// drawn whether the focus came by Tab, by a click or from the program.
namespace windows {

class ContrastStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    // The ring's colour in `palette`.
    static QColor RingColour(const QPalette& palette);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

} // namespace windows
