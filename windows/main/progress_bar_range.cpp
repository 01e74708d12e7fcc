#include "windows/main/progress_bar_range.h"

#include <QProgressBar>

#include <algorithm>

namespace windows {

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
    Show();
}

void ProgressBarRange::SetPosition(int position)
{
    position_ = position;
    Show();
}

void ProgressBarRange::Show()
{
    if (maximum_ <= minimum_) {
        bar_->setRange(0, 1);
        bar_->setValue(0);
        return;
    }
    bar_->setRange(minimum_, maximum_);
    bar_->setValue(std::clamp(position_, minimum_, maximum_));
}

} // namespace windows
