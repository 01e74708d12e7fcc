#pragma once

#include <QListView>
#include <QRawFont>

#include <vector>

namespace windows {

// A list view of one column whose rows all have the same height, as the old
// list boxes have their entry height. Where a row lies follows from its
// number alone (row × height below the top row), so nothing is laid out per
// row: loading, selecting and scrolling to a row cost the same for ten lines
// as for two hundred thousand, and drawing costs the rows in view.
//
// It stays a QListView to the rest of the program, the tests and the screen
// reader (the same model, selection model, visualRect, indexAt and keys),
// but takes over every part of QListView that would lay the rows out:
//  - scrolling is by whole rows, the vertical scroll bar's value being the
//    top row; there is no horizontal scrolling (long lines are cut off at
//    the right edge);
//  - Up, Down, Page Up, Page Down, Home and End move the current row; a page
//    is the rows fully in view less one;
//  - reloading the model (a reset) scrolls back to the first row, as a list
//    box does when it is cleared;
//  - a click below the last row leaves the selection as it is, as in a list
//    box (item views clear it);
//  - rows are drawn here: the item's background (BackgroundRole) or the
//    selection's highlight, its text (DisplayRole) in the view's font with
//    the item's font (FontRole) resolved against it, and the focus frame on
//    the current row while the view has the focus. No icons, no hidden rows,
//    no editing, no drag and drop.
//
// A row's text is set from the font's glyphs at the font's advances, one
// glyph per character, without text layout: log lines are Central European
// text in a fixed-pitch font, which needs none. A line with a character the
// font lacks (drawn from a fallback font) or a control character (a tab,
// say) is drawn by QPainter::drawText instead.
class FixedRowListView : public QListView {
    Q_OBJECT
public:
    explicit FixedRowListView(QWidget* parent = nullptr);

    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int pixels);
    // The first row in view, and how many rows fit wholly in the viewport
    // (at least 1).
    int TopRow() const;
    int RowsInView() const;

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    QSize viewportSizeHint() const override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

protected slots:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // A font as glyphs, kept while the view's font stays the same.
    struct GlyphFont {
        QFont font;
        QRawFont glyphs; // invalid when the font's glyphs cannot be used
        int height = 0;  // of the font's lines, and its ascent
        int ascent = 0;
    };
    // Glyphs of the rows being drawn, in one font and colour.
    struct GlyphBatch {
        size_t font = 0; // in glyphFonts_
        QColor colour;
        std::vector<quint32> indexes;
        std::vector<QPointF> positions;
    };
    // The entry of `font` in glyphFonts_, made when missing.
    size_t GlyphsOf(const QFont& font);
    // Adds the glyphs of `text`, its first character's left edge at `origin`
    // on the baseline, to the batch of its font and colour; false, having
    // added nothing, when the text needs text layout.
    bool AddGlyphs(size_t font, const QColor& colour, const QPointF& origin, const QString& text);

    int RowCount() const;
    // The row under the viewport's y coordinate, unbounded by the row count.
    int RowAtY(int y) const;
    // The rows moved: scroll bar range, and the viewport drawn again.
    void RowsChanged();
    // The row's background, drawn, and its text, added to a batch.
    void PaintRow(QPainter& painter, int row, const QRect& rect, QPalette::ColorGroup group);
    QPalette::ColorGroup ColourGroup() const;

    int rowHeight_ = 15;
    std::vector<GlyphFont> glyphFonts_;
    std::vector<GlyphBatch> batches_;
    // Buffers of AddGlyphs, kept from row to row.
    std::vector<quint32> glyphIndexes_;
    std::vector<QPointF> advances_;
};

} // namespace windows
