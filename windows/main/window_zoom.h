#pragma once

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <vector>

namespace windows {

// The zoom of a window of fixed geometry: the window, the places and sizes
// of its controls and their fonts, scaled together in steps of 25 % from
// the geometry the window has when the zoom is made (100 %).
class WindowZoom {
public:
    static constexpr int kStep = 25;
    static constexpr int kSmallest = 50;
    static constexpr int kLargest = 400;

    explicit WindowZoom(QWidget* window);

    int Percent() const { return percent_; }
    // Scales the window to `percent` (a step between kSmallest and kLargest).
    void SetPercent(int percent);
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
    };
    struct Font {
        QPointer<QWidget> widget;
        QFont font;
    };

    QWidget* window_;
    QSize size_;
    std::vector<Control> controls_;
    std::vector<Font> fonts_; // the window's first, then the controls' own
    int percent_ = 100;
};

} // namespace windows
