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
}

void ProgressBarRange::EndWalk()
{
    walking_ = false;
    Settle();
}

void ProgressBarRange::Settle()
{
    if (pending_)
        Show();
}

void ProgressBarRange::ShowWhenDue()
{
    if (walking_ && clock_() - shownAt_ < FrameOf(*bar_)) {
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
