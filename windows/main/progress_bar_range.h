#pragma once

#include "review/review_state.h"

#include <chrono>
#include <functional>

class QProgressBar;

namespace windows {

// The progress bar as the engine sees it. The bar shows no text, and an
// empty range (a folder with no entries gives 0 to 0) is drawn as an empty
// bar, where Qt would draw a busy indicator.
//
// Outside a walk every change is shown at once. While a walk runs (between
// BeginWalk and EndWalk) the bar is drawn at most once per frame of its
// screen: a position set sooner after the walk began or after the last
// drawing is kept and shown with the next one that is due, at Settle, or at
// EndWalk, so the bar shows the last position at the end of each operation
// and never costs a drawing per log. What Settle and EndWalk show is drawn
// with the rest of the window when the events are next handled. Minimum(),
// Maximum() and Position() always give what was set.
class ProgressBarRange : public review::ProgressSurface {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Takes the bar's range and position as the form gives them.
    explicit ProgressBarRange(QProgressBar* bar);

    void SetRange(int minimum, int maximum) override;
    void SetPosition(int position) override;
    int Minimum() const override { return minimum_; }
    int Maximum() const override { return maximum_; }
    int Position() const override { return position_; }

    void BeginWalk();
    // Shows what is still kept; the bar is shown at once again afterwards.
    void EndWalk();
    // Shows what is kept now (before a modal box, say).
    void Settle();

    // Test seam: the clock the frames are counted by.
    void SetClock(Clock clock) { clock_ = std::move(clock); }

private:
    void ShowWhenDue();
    void Show();
    void ShowLater();

    QProgressBar* bar_;
    int minimum_;
    int maximum_;
    int position_;
    bool walking_ = false;
    bool pending_ = false;
    std::chrono::steady_clock::time_point shownAt_{};
    std::chrono::steady_clock::duration frame_{}; // of the screen, taken when a walk begins
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
};

} // namespace windows
