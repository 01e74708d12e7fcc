#include "windows/main/fixed_row_list_view.h"

#include "windows/contrast.h"
#include "windows/main/log_list_model.h"

#include <QAccessible>
#include <QGlyphRun>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace windows {

namespace {

// The bar of a marked row at the viewport's left edge, and the room between
// it and the text.
constexpr int kMarkBarWidth = 6;
constexpr int kTextMargin = kMarkBarWidth + 3;

} // namespace

FixedRowListView::FixedRowListView(QWidget* parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(SelectRows);
    // The scroll bar moves with every log shown. Filled with the window's
    // colour before the style draws it, it is redrawn alone; otherwise the
    // list's frame and the window beneath it are drawn again with it.
    verticalScrollBar()->setBackgroundRole(QPalette::Window);
    verticalScrollBar()->setAutoFillBackground(true);
    // The rows are drawn with their background, one row's height at a time:
    // the raster engine hands a fill of the whole viewport to other threads,
    // which costs more than it saves for an area this size.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void FixedRowListView::SetRowHeight(int pixels)
{
    rowHeight_ = std::max(1, pixels);
    RowsChanged();
}

int FixedRowListView::TextLeft()
{
    return kTextMargin;
}

int FixedRowListView::TopRow() const
{
    return verticalScrollBar()->value();
}

int FixedRowListView::RowsInView() const
{
    return std::max(1, viewport()->height() / rowHeight_);
}

int FixedRowListView::RowCount() const
{
    const QAbstractItemModel* rows = model();
    return rows ? rows->rowCount(rootIndex()) : 0;
}

int FixedRowListView::RowAtY(int y) const
{
    // Rounds down also above the viewport.
    const int offset = y >= 0 ? y / rowHeight_ : -((rowHeight_ - 1 - y) / rowHeight_);
    return TopRow() + offset;
}

void FixedRowListView::RowsChanged()
{
    updateGeometries();
    viewport()->update();
}

void FixedRowListView::setModel(QAbstractItemModel* rows)
{
    QListView::setModel(rows);
    // Item views learn of removed rows before they go; the scroll range
    // follows them once they have gone.
    if (rows)
        connect(rows, &QAbstractItemModel::rowsRemoved, this, &FixedRowListView::RowsChanged, Qt::UniqueConnection);
    RowsChanged();
}

QRect FixedRowListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        index.column() != modelColumn())
        return {};
    return QRect(0, (index.row() - TopRow()) * rowHeight_, viewport()->width(), rowHeight_);
}

void FixedRowListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex())
        return;
    // The model may have changed since the scroll range was last set.
    updateGeometries();
    const int row = index.row();
    const int top = TopRow();
    const int page = RowsInView();
    int newTop = top;
    switch (hint) {
    case EnsureVisible:
        if (row < top)
            newTop = row;
        else if (row >= top + page)
            newTop = row - page + 1;
        break;
    case PositionAtTop:
        newTop = row;
        break;
    case PositionAtBottom:
        newTop = row - page + 1;
        break;
    case PositionAtCenter:
        newTop = row - (page - 1) / 2;
        break;
    }
    verticalScrollBar()->setValue(newTop);
}

QModelIndex FixedRowListView::indexAt(const QPoint& point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width() || point.y() < 0)
        return {};
    const int row = RowAtY(point.y());
    if (row >= RowCount() || !model())
        return {};
    return model()->index(row, modelColumn(), rootIndex());
}

void FixedRowListView::doItemsLayout()
{
    // Nothing to lay out: the scroll range follows the row count. (The
    // QListView version places every row one by one.)
    QAbstractItemView::doItemsLayout();
}

void FixedRowListView::reset()
{
    QAbstractItemView::reset();
    verticalScrollBar()->setValue(0);
    doItemsLayout();
}

void FixedRowListView::paintEvent(QPaintEvent* event)
{
    // Every pixel of the area is drawn here, the background row by row with
    // the rows (see the constructor). The rows' texts are gathered and drawn
    // at the end, one glyph run per font and colour.
    const QRect area = event->rect();
    const int count = RowCount();
    const int top = TopRow();
    const int width = viewport()->width();
    const int first = std::max(0, RowAtY(area.top()));
    const int last = std::min(count - 1, RowAtY(area.bottom()));
    QPainter painter(viewport());
    painter.setFont(font());
    const QModelIndex current = currentIndex();
    const int focusRow = hasFocus() && current.isValid() && current.parent() == rootIndex() ? current.row() : -1;
    const QPalette::ColorGroup group = ColourGroup();
    for (int row = first; row <= last; ++row)
        PaintRow(painter, row, QRect(0, (row - top) * rowHeight_, width, rowHeight_), group);
    for (GlyphBatch& batch : batches_) {
        if (batch.indexes.empty())
            continue;
        QGlyphRun run;
        run.setRawFont(glyphFonts_[batch.font].glyphs);
        run.setRawData(batch.indexes.data(), batch.positions.data(), int(batch.indexes.size()));
        painter.setPen(batch.colour);
        painter.drawGlyphRun(QPointF(0, 0), run);
        batch.indexes.clear();
        batch.positions.clear();
    }
    if (focusRow >= first && focusRow <= last) {
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.rect = QRect(0, (focusRow - top) * rowHeight_, width, rowHeight_);
        frame.state |= QStyle::State_HasFocus | QStyle::State_Item;
        const bool selected = selectionModel() && selectionModel()->isSelected(current);
        frame.backgroundColor = palette().color(group, selected ? QPalette::Highlight : QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
    // Below the last row.
    const QBrush base = palette().brush(group, viewport()->backgroundRole());
    for (int y = std::max(area.top(), (std::max(last, first - 1) + 1 - top) * rowHeight_); y <= area.bottom();
         y += rowHeight_)
        painter.fillRect(QRect(area.left(), y, area.width(), std::min(rowHeight_, area.bottom() + 1 - y)), base);
}

QColor FixedRowListView::SelectedBackground(const QStyleOptionViewItem& item, const QColor& base)
{
    const QRgb highlight = item.palette.color(item.palette.currentColorGroup(), QPalette::Highlight).rgba();
    DrawnHighlight& known = drawnHighlight_;
    if (known.colour.isValid() && known.size == item.rect.size() && known.state == int(item.state) &&
        known.base == base.rgba() && known.highlight == highlight)
        return known.colour;
    // The highlight drawn once more on its own, over the base; its middle
    // is the row's background.
    QImage image(item.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(base);
    {
        QPainter painter(&image);
        QStyleOptionViewItem alone = item;
        alone.rect = QRect(QPoint(0, 0), item.rect.size());
        style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &alone, &painter, this);
    }
    known = {item.rect.size(), int(item.state), base.rgba(), highlight,
             image.isNull() ? QColor::fromRgba(highlight) : QColor(image.pixel(image.width() / 2, image.height() / 2))};
    return known.colour;
}

QPalette::ColorGroup FixedRowListView::ColourGroup() const
{
    return !isEnabled() ? QPalette::Disabled : (isActiveWindow() ? QPalette::Active : QPalette::Inactive);
}

void FixedRowListView::PaintRow(QPainter& painter, int row, const QRect& rect, QPalette::ColorGroup group)
{
    const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
    const QPalette& colours = palette();
    const bool selected = selectionModel() && selectionModel()->isSelected(index);

    QColor text;
    QColor background;
    if (selected) {
        // The style's own highlight, as item views draw it.
        QStyleOptionViewItem item;
        item.initFrom(this);
        item.widget = this;
        item.rect = rect;
        item.state.setFlag(QStyle::State_HasFocus, hasFocus() && index == currentIndex());
        item.state |= QStyle::State_Selected | QStyle::State_Item;
        item.palette.setCurrentColorGroup(group);
        item.showDecorationSelected = true;
        item.viewItemPosition = QStyleOptionViewItem::OnlyOne;
        // The rows are painted opaque: the list's base lies under the
        // highlight, which a style may draw translucent.
        const QBrush base = colours.brush(group, viewport()->backgroundRole());
        painter.fillRect(rect, base);
        style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, &painter, this);
        background = SelectedBackground(item, base.color());
        text = WithContrast(colours.color(group, QPalette::HighlightedText), background, kTextContrast);
    } else {
        // A row's tint follows the palette's base, and its text the tint.
        const QBrush base = colours.brush(group, viewport()->backgroundRole());
        const QVariant tint = index.data(Qt::BackgroundRole);
        background = tint.isValid() ? TintOn(base.color(), qvariant_cast<QBrush>(tint).color()) : base.color();
        if (tint.isValid())
            painter.fillRect(rect, background);
        else
            painter.fillRect(rect, base);
        const QVariant foreground = index.data(Qt::ForegroundRole);
        text = foreground.isValid() ? qvariant_cast<QBrush>(foreground).color() : colours.color(group, QPalette::Text);
        text = WithContrast(text, background, kTextContrast);
    }
    // The mark's bar, selected or not.
    const QVariant mark = index.data(LogListModel::MarkRole);
    if (mark.isValid())
        painter.fillRect(QRect(rect.left(), rect.top(), kMarkBarWidth, rect.height()),
                         WithContrast(qvariant_cast<QColor>(mark), background, kMarkContrast));

    const QVariant itemFont = index.data(Qt::FontRole);
    const QFont rowFont = itemFont.isValid() ? qvariant_cast<QFont>(itemFont).resolve(font()) : font();
    const size_t glyphFont = GlyphsOf(rowFont);
    const GlyphFont& known = glyphFonts_[glyphFont];
    const QPointF origin(rect.left() + kTextMargin,
                         rect.top() + (rowHeight_ - known.height) / 2 + known.ascent);
    const QString line = index.data(Qt::DisplayRole).toString();
    if (!AddGlyphs(glyphFont, text, origin, line)) {
        painter.setFont(rowFont);
        painter.setPen(text);
        painter.drawText(origin, line);
        painter.setFont(font());
    }
}

size_t FixedRowListView::GlyphsOf(const QFont& wanted)
{
    for (size_t i = 0; i < glyphFonts_.size(); ++i)
        if (glyphFonts_[i].font == wanted)
            return i;
    const QFontMetrics metrics(wanted);
    GlyphFont made{wanted, QRawFont::fromFont(wanted), metrics.height(), metrics.ascent()};
    // A face that does not have the weight asked for is made bold by the
    // font engine, which its glyphs alone do not do.
    if (made.glyphs.isValid() && wanted.bold() && made.glyphs.weight() < QFont::DemiBold)
        made.glyphs = QRawFont();
    glyphFonts_.push_back(std::move(made));
    return glyphFonts_.size() - 1;
}

bool FixedRowListView::AddGlyphs(size_t font, const QColor& colour, const QPointF& origin, const QString& text)
{
    const QRawFont& glyphs = glyphFonts_[font].glyphs;
    if (!glyphs.isValid())
        return false;
    const int count = int(text.size());
    glyphIndexes_.resize(size_t(count));
    advances_.resize(size_t(count));
    int made = count;
    if (!glyphs.glyphIndexesForChars(text.constData(), count, glyphIndexes_.data(), &made) || made != count)
        return false;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || glyphIndexes_[size_t(i)] == 0)
            return false;
    }
    glyphs.advancesForGlyphIndexes(glyphIndexes_.data(), advances_.data(), count);

    auto batch = std::find_if(batches_.begin(), batches_.end(),
                              [&](const GlyphBatch& b) { return b.font == font && b.colour == colour; });
    if (batch == batches_.end())
        batch = batches_.insert(batches_.end(), GlyphBatch{font, colour, {}, {}});
    // The pen moves in 64ths of a pixel, as text layout moves it.
    qint64 x = qRound64(origin.x() * 64);
    for (int i = 0; i < count; ++i) {
        // Blanks only move the pen.
        const char16_t c = text[i].unicode();
        if (c != u' ' && c != 0xA0) {
            batch->indexes.push_back(glyphIndexes_[size_t(i)]);
            batch->positions.emplace_back(qreal(x) / 64, origin.y());
        }
        x += qRound64(advances_[size_t(i)].x() * 64);
    }
    return true;
}

void FixedRowListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        glyphFonts_.clear();
        batches_.clear();
    }
    QListView::changeEvent(event);
}

void FixedRowListView::mousePressEvent(QMouseEvent* event)
{
    // A press where no row is leaves the selection as it is, as in a list
    // box (an item view clears it).
    if (!indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void FixedRowListView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
}

void FixedRowListView::scrollContentsBy(int dx, int dy)
{
    // The vertical scroll bar counts rows; the horizontal one never moves.
    Q_UNUSED(dx);
    const int pixels = dy * rowHeight_;
    if (pixels == 0)
        return;
    scrollDirtyRegion(0, pixels);
    if (std::abs(pixels) >= viewport()->height())
        viewport()->update();
    else
        viewport()->scroll(0, pixels);
}

void FixedRowListView::updateGeometries()
{
    const int page = RowsInView();
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, RowCount() - page));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

QSize FixedRowListView::viewportSizeHint() const
{
    return QAbstractItemView::viewportSizeHint();
}

int FixedRowListView::horizontalOffset() const
{
    return 0;
}

int FixedRowListView::verticalOffset() const
{
    return TopRow() * rowHeight_;
}

bool FixedRowListView::isIndexHidden(const QModelIndex&) const
{
    return false;
}

QModelIndex FixedRowListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int count = RowCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    const auto at = [this](int row) { return model()->index(row, modelColumn(), rootIndex()); };
    if (!current.isValid() || current.parent() != rootIndex())
        return at(cursorAction == MoveEnd ? count - 1 : 0);
    const int top = TopRow();
    const int step = std::max(1, RowsInView() - 1);
    int row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        // First to the top row in view, then a page at a time.
        row = row > top ? top : row - step;
        break;
    case MovePageDown: {
        const int bottom = top + step;
        row = row < bottom ? bottom : row + step;
        break;
    }
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        return current;
    }
    return at(std::clamp(row, 0, count - 1));
}

void FixedRowListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel() || !model())
        return;
    const QRect area = rect.normalized();
    const int first = std::max(0, RowAtY(area.top()));
    const int last = std::min(RowCount() - 1, RowAtY(area.bottom()));
    // Where no row is, the selection stays, as in a list box.
    if (first > last || area.right() < 0 || area.left() >= viewport()->width())
        return;
    const QModelIndex from = model()->index(first, modelColumn(), rootIndex());
    const QModelIndex to = model()->index(last, modelColumn(), rootIndex());
    selectionModel()->select(QItemSelection(from, to), command);
}

QRegion FixedRowListView::visualRegionForSelection(const QItemSelection& selection) const
{
    // Only the rows in view, however many are selected.
    const int top = TopRow();
    const int bottom = top + RowsInView(); // the row cut off at the bottom too
    const int width = viewport()->width();
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex() || range.left() > modelColumn() ||
            range.right() < modelColumn())
            continue;
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region += QRect(0, (first - top) * rowHeight_, width, (last - first + 1) * rowHeight_);
    }
    return region;
}

void FixedRowListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (topLeft == bottomRight) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // Item views find what to draw again by asking for the place of every
    // changed item; here the changed rows in view are drawn again, found by
    // their numbers. (This view has no editors to refresh.)
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent() != rootIndex())
        return;
    const int top = TopRow();
    const int first = std::max(topLeft.row(), top);
    const int last = std::min(bottomRight.row(), top + RowsInView());
    if (isVisible() && first <= last)
        viewport()->update(QRect(0, (first - top) * rowHeight_, viewport()->width(), (last - first + 1) * rowHeight_));
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setFirstColumn(topLeft.column());
        event.setLastRow(bottomRight.row());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
#endif
}

void FixedRowListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent == rootIndex())
        RowsChanged();
}

void FixedRowListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void FixedRowListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
#if QT_CONFIG(accessibility)
    // A screen reader counts the list's rows as its children.
    if (QAccessible::isActive()) {
        const auto tell = [this](const QItemSelection& rows, QAccessible::Event what) {
            if (rows.isEmpty() || rows.first().parent() != rootIndex())
                return;
            QAccessibleEvent event(this, what);
            event.setChild(rows.first().top());
            QAccessible::updateAccessibility(&event);
        };
        tell(selected, QAccessible::SelectionAdd);
        tell(deselected, QAccessible::SelectionRemove);
    }
#endif
    QAbstractItemView::selectionChanged(selected, deselected);
}

void FixedRowListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
#endif
    QAbstractItemView::currentChanged(current, previous);
}

} // namespace windows
