/*
 * Item delegate that forces one row height and can shift rows right by a level read from the
 * model. Painting and sizing share Indent, so a row in Text width grows by as much as its content
 * moves.
 */
#include "windows/fixed_row_delegate.h"

namespace windows {

FixedRowDelegate::FixedRowDelegate(int rowHeight, QObject* parent, Width width)
    : QStyledItemDelegate(parent), rowHeight_(rowHeight), width_(width)
{
}

void FixedRowDelegate::IndentBy(int levelRole, int pixelsPerLevel)
{
    levelRole_ = levelRole;
    pixelsPerLevel_ = pixelsPerLevel;
}

int FixedRowDelegate::Indent(const QModelIndex& index) const
{
    // A negative role means no indenting. With 16 pixels per level, level 2 gives 32; an item
    // without a number counts as level 0.
    return levelRole_ < 0 ? 0 : index.data(levelRole_).toInt() * pixelsPerLevel_;
}

void FixedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (levelRole_ < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem indented(option);
    // Only the left edge moves, so the row still ends where the view put it.
    indented.rect.adjust(Indent(index), 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
}

QSize FixedRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (width_ == Width::View)
        return QSize(1, rowHeight_);
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += Indent(index);
    size.setHeight(rowHeight_);
    return size;
}

} // namespace windows
