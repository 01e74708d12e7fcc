#include "windows/line_edit_text.h"

#include "windows/cp1250_text.h"

#include <QLineEdit>

#include <limits>

namespace windows {

LineEditText::LineEditText(QLineEdit* edit) : edit_(edit)
{
    // Log lines may be longer than a line edit takes by default.
    edit_->setMaxLength(std::numeric_limits<int>::max());
    bytes_ = EncodeCp1250(edit_->text());
    shown_ = edit_->text();
}

std::string LineEditText::Text() const
{
    const QString now = edit_->text();
    return now == shown_ ? bytes_ : EncodeCp1250(now);
}

void LineEditText::SetText(std::string text)
{
    edit_->setText(DecodeCp1250(text));
    bytes_ = std::move(text);
    // As the edit holds it, so that only the operator's typing counts as a change.
    shown_ = edit_->text();
}

bool LineEditText::IsEmpty() const
{
    return edit_->text().isEmpty();
}

} // namespace windows
