#include "windows/main/progress_bar_range.h"

#include <QProgressBar>
#include <QScreen>

#include <algorithm>

namespace windows {

namespace {

// A frame of the bar's screen; 60 per second when the screen does not say.
std::chrono::steady_clock::duration FrameOf(const QProgressBar& bar)
{
    const QScreen* screen = bar.screen();
    const double rate = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / rate));
}

} // namespace

ProgressBarRange::ProgressBarRange(QProgressBar* bar)
    : bar_(bar), minimum_(bar->minimum()), maximum_(bar->maximum()), position_(bar->value())
{
    bar_->setTextVisible(false);
    // Filled with the window's colour before the style draws it, the bar is
    // drawn alone when its value moves; otherwise the window beneath it is
    // drawn again with it.
    bar_->setBackgroundRole(QPalette::Window);
    bar_->setAutoFillBackground(true);
    Show();
}

void ProgressBarRange::SetRange(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    ShowWhenDue();
}

void ProgressBarRange::SetPosition(int position)
{
    position_ = position;
    ShowWhenDue();
}

void ProgressBarRange::BeginWalk()
{
    walking_ = true;
    frame_ = FrameOf(*bar_);
    // The first drawing is due a frame after the walk began: a walk shorter
    // than that is drawn once, after it.
    shownAt_ = clock_();
}

void ProgressBarRange::EndWalk()
{
    walking_ = false;
    if (pending_)
        ShowLater();
}

void ProgressBarRange::Settle()
{
    if (pending_)
        ShowLater();
}

void ProgressBarRange::ShowLater()
{
    // The bar takes the values at once and is drawn with the rest of the
    // window when the events are next handled (by the box's own loop before
    // a box), not on its own now as QProgressBar would draw it.
    bar_->setUpdatesEnabled(false);
    Show();
    bar_->setUpdatesEnabled(true);
}

void ProgressBarRange::ShowWhenDue()
{
    if (walking_ && clock_() - shownAt_ < frame_) {
        pending_ = true;
        return;
    }
    Show();
}

void ProgressBarRange::Show()
{
    pending_ = false;
    if (maximum_ <= minimum_) {
        bar_->setRange(0, 1);
        bar_->setValue(0);
    } else {
        bar_->setRange(minimum_, maximum_);
        bar_->setValue(std::clamp(position_, minimum_, maximum_));
    }
    // QProgressBar draws a change it can see at once: the frame starts after it.
    shownAt_ = clock_();
}

} // namespace windows
