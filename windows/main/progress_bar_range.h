#pragma once

#include "review/review_state.h"

class QProgressBar;

namespace windows {

// The progress bar as the engine sees it. The bar shows no text, and an
// empty range (a folder with no entries gives 0 to 0) is drawn as an empty
// bar, where Qt would draw a busy indicator.
class ProgressBarRange : public review::ProgressSurface {
public:
    // Takes the bar's range and position as the form gives them.
    explicit ProgressBarRange(QProgressBar* bar);

    void SetRange(int minimum, int maximum) override;
    void SetPosition(int position) override;
    int Minimum() const override { return minimum_; }
    int Maximum() const override { return maximum_; }
    int Position() const override { return position_; }

private:
    void Show();

    QProgressBar* bar_;
    int minimum_;
    int maximum_;
    int position_;
};

} // namespace windows
