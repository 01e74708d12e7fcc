#pragma once

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <vector>

namespace windows {

// The zoom of a window laid out in fixed places: the window, the places and
// sizes of its controls and their fonts, scaled together in steps of 25 %
// from the geometry the window has when the zoom is made (100 %). That
// geometry, scaled, is the window's smallest size; the room the window has
// beyond it goes to the controls that follow the window's right or bottom
// edge, the others keep their places and sizes.
class WindowZoom {
public:
    static constexpr int kStep = 25;
    static constexpr int kSmallest = 50;
    static constexpr int kLargest = 400;

    explicit WindowZoom(QWidget* window);

    // The edges of `control` that keep their distance to the window's right
    // (Qt::LeftEdge, Qt::RightEdge) and bottom (Qt::TopEdge, Qt::BottomEdge)
    // edges as the window grows: both edges of a side move the control, one
    // of them stretches it. A control given none keeps its place and size.
    void Follow(QWidget* control, Qt::Edges edges);

    int Percent() const { return percent_; }
    // The window's size at `percent`: its geometry at that step with the
    // room beyond it it has now, scaled alike.
    QSize SizeAt(int percent) const;
    // Scales the fonts and the smallest size to `percent` (a step between
    // kSmallest and kLargest) and resizes the window to `size` (at least its
    // smallest size), unless it is maximized or full screen.
    void SetPercent(int percent, QSize size);
    // Lays out the controls for the window's size; the window calls it when
    // it is resized.
    void Arrange();
    // The largest step, at most `wanted`, at which the window with a frame
    // of `frame` (the room the frame adds) fits into `area`; kSmallest when
    // none does.
    int Fitting(int wanted, const QSize& area, const QSize& frame) const;

    // Told of every new scale, for the sizes the controls keep themselves
    // (row heights).
    std::function<void(double scale)> onScale;

private:
    struct Control {
        QPointer<QWidget> widget;
        QRect geometry;
        Qt::Edges follows;
    };
    struct Font {
        QPointer<QWidget> widget;
        QFont font;
    };

    QSize SmallestAt(int percent) const;

    QWidget* window_;
    QSize size_;
    std::vector<Control> controls_;
    std::vector<Font> fonts_; // the window's first, then the controls' own
    int percent_ = 100;
    // The room beyond the window's smallest size, in pixels at 100 %.
    QSizeF room_;
};

} // namespace windows
