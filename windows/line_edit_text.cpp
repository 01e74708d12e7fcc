#include "windows/line_edit_text.h"

#include "windows/cp1250_text.h"

#include <QLineEdit>

namespace windows {

const LineEditText::Coding LineEditText::kCentralEuropean{&DecodeCp1250, &EncodeCp1250};

LineEditText::LineEditText(QLineEdit* edit, Coding coding) : edit_(edit), coding_(coding)
{
    bytes_ = coding_.encode(edit_->text());
    shown_ = edit_->text();
}

std::string LineEditText::Text() const
{
    const QString now = edit_->text();
    return now == shown_ ? bytes_ : coding_.encode(now);
}

void LineEditText::SetText(std::string text)
{
    edit_->setText(coding_.decode(text));
    bytes_ = std::move(text);
    // As the edit holds it, so that only the operator's typing counts as a change.
    shown_ = edit_->text();
}

bool LineEditText::IsEmpty() const
{
    return edit_->text().isEmpty();
}

} // namespace windows
