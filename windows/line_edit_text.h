#pragma once

#include "review/review_state.h"

#include <QString>

class QLineEdit;

namespace windows {

// A single-line edit as the engine sees it: raw bytes in, shown as Central
// European text. What was set comes back byte for byte; once the operator
// has typed, the edit's text is encoded back to bytes.
class LineEditText : public review::TextLineSurface {
public:
    explicit LineEditText(QLineEdit* edit);

    std::string Text() const override;
    void SetText(std::string text) override;
    bool IsEmpty() const override;

private:
    QLineEdit* edit_;
    std::string bytes_;  // what was set last
    QString shown_;      // how it was shown
};

} // namespace windows
