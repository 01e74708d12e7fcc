#pragma once

// The record's own log around it (Ctrl+R): a small window beside the main
// window with the lines of the checked log around the record shown, about
// ten before and after it, the record in bold, so that the serial numbers
// and the rate around it can be compared. It follows every walk step.

#include <QWidget>

#include <string>

class QLabel;
class QListWidget;

namespace review {
struct ReviewState;
}

namespace windows {

class OwnLogPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 10;

    OwnLogPanel(const review::ReviewState& state, QWidget* mainWindow);

    // Shown or hidden; shown, it reads the log around the record.
    void Toggle();
    // Reads the record's log again (after a walk step); nothing while hidden.
    void Follow();

    QListWidget* Lines() const { return lines_; }
    QLabel* Caption() const { return caption_; }

private:
    const review::ReviewState& state_;
    QLabel* caption_;
    QListWidget* lines_;
    std::string shownPath_;
    size_t shownLine_ = 0;
};

} // namespace windows
