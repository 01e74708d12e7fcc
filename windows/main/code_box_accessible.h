#pragma once

class QComboBox;

namespace windows {

// Makes screen readers name `box` (an editable combo box) by its accessible
// name, its code as its value: left to itself, the combo box on Linux is
// named by the text of its field, so the review-code choice read "CALL".
// Its field and its list of entries stay its children, its actions those of
// a combo box.
void NameComboBoxByRole(QComboBox* box);

} // namespace windows
