#pragma once

#include "review/review_state.h"

#include <QString>

#include <string>
#include <string_view>

class QLineEdit;

namespace windows {

// A single-line edit as the engine sees it: raw bytes in, shown as text.
// What was set comes back byte for byte; once the operator has typed, the
// edit's text is encoded back to bytes.
class LineEditText : public review::TextLineSurface {
public:
    // How bytes become the text shown, and typed text bytes again.
    struct Coding {
        QString (*decode)(std::string_view bytes);
        std::string (*encode)(const QString& text);
    };
    // Central European text (code page 1250): the logs' lines.
    static const Coding kCentralEuropean;

    LineEditText(QLineEdit* edit, Coding coding);

    std::string Text() const override;
    void SetText(std::string text) override;
    bool IsEmpty() const override;

private:
    QLineEdit* edit_;
    Coding coding_;
    std::string bytes_;  // what was set last
    QString shown_;      // how it was shown
};

} // namespace windows
