/*
 * Fills a combo box with the review codes and hands them back by index, decoding CP1250 on the way
 * in and encoding it on the way out.
 */
#include "windows/main/combo_box_codes.h"

#include "windows/cp1250_text.h"
#include "review/log_line.h"

#include <QComboBox>

namespace windows {

ComboBoxCodes::ComboBoxCodes(QComboBox* combo) : combo_(combo)
{
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setDuplicatesEnabled(false);
    combo_->clear();
    for (const std::string_view code : review::kReviewCodes)
        combo_->addItem(DecodeCp1250(code));
}

int ComboBoxCodes::Count() const
{
    return combo_->count();
}

int ComboBoxCodes::SelectedIndex() const
{
    return combo_->currentIndex();
}

void ComboBoxCodes::SetSelectedIndex(int index)
{
    combo_->setCurrentIndex(index);
}

std::string ComboBoxCodes::EntryAt(int index) const
{
    // With nothing selected, SelectedIndex() is -1, which gives an empty string here.
    if (index < 0 || index >= combo_->count())
        return {};
    return EncodeCp1250(combo_->itemText(index));
}

} // namespace windows
