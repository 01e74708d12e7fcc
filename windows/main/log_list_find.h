#pragma once

// Find by call in the main window's log list: Ctrl+F opens a find field
// above the list (the list gives up the field's height while it is open); typing selects the first row from the
// selected one on (wrapping round) whose worked call holds the text, F3 in the field the next one, Enter gives the list
// the focus with the row kept, Escape closes the field.

#include <QObject>
#include <QRect>

class QLineEdit;
class QListView;

namespace windows {

class ListViewLines;

class LogListFind : public QObject {
    Q_OBJECT
public:
    // The field is made over `lines`' view, in the view's parent.
    explicit LogListFind(ListViewLines* lines);

    void Open();
    void Close();
    QLineEdit* Field() const { return field_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // From the selected row (`next`: the row after it) on.
    void Find(bool next);

    ListViewLines* lines_;
    QListView* view_;
    QLineEdit* field_;
    QRect listGeometry_; // the list's own, while the field is open
};

} // namespace windows
