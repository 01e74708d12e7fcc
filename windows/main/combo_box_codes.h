#pragma once

#include "review/review_state.h"

class QComboBox;

namespace windows {

// The review-code choice over an editable combo box. Its entries are the
// review codes in their table order; text typed into the edit field adds no
// entry and is never read: an entry is always the item's own text.
class ComboBoxCodes : public review::CodeChoiceSurface {
public:
    // Fills `combo` with the review codes.
    explicit ComboBoxCodes(QComboBox* combo);

    int Count() const override;
    int SelectedIndex() const override;
    void SetSelectedIndex(int index) override;
    std::string EntryAt(int index) const override;

private:
    QComboBox* combo_;
};

} // namespace windows
