#pragma once

#include <QStyledItemDelegate>

namespace windows {

// Draws items as usual at a fixed row height, as the old list boxes do with
// their entry height. By default the width is left to the view: rows span
// the viewport and lines longer than it are cut off, not shortened with an
// ellipsis. Lists that scroll sideways give each row its text's width, and
// a tree drawn as a list indents each row by its level.
class FixedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Width { View, Text };
    FixedRowDelegate(int rowHeight, QObject* parent, Width width = Width::View);

    // Indents each row by `pixelsPerLevel` times the number its item holds
    // in `levelRole`.
    void IndentBy(int levelRole, int pixelsPerLevel);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int Indent(const QModelIndex& index) const;

    int rowHeight_;
    Width width_;
    int levelRole_ = -1;
    int pixelsPerLevel_ = 0;
};

} // namespace windows
