#pragma once

#include <QStyledItemDelegate>

namespace windows {

// Draws items as usual at a fixed row height, as the old list boxes do with
// their entry height. The width is left to the view: rows span the viewport
// and lines longer than it are cut off, not shortened with an ellipsis.
class FixedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    FixedRowDelegate(int rowHeight, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int rowHeight_;
};

} // namespace windows
