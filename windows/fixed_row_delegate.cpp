#include "windows/fixed_row_delegate.h"

namespace windows {

FixedRowDelegate::FixedRowDelegate(int rowHeight, QObject* parent) : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}

QSize FixedRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(1, rowHeight_);
}

} // namespace windows
