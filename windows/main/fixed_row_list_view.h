#pragma once

#include <QListView>
#include <QStyleOptionViewItem>
#include <QRawFont>

#include <vector>

namespace windows {

// A list view whose rows all have the same height: a row's place follows
// from its number, so loading, selecting and scrolling to a row cost the
// same for ten lines as for two hundred thousand, and drawing costs only the
// rows in view. It stays a QListView, which the accessibility bridge shows
// as a list (a bare item view would be a table), but its overrides call
// QAbstractItemView where QListView's own would lay out every row. Rows are
// drawn here from the font's glyphs, without text layout; a line that needs
// layout (a character from a fallback font, a control character) goes
// through drawText.
class FixedRowListView : public QListView {
    Q_OBJECT
public:
    explicit FixedRowListView(QWidget* parent = nullptr);

    void SetRowHeight(int pixels);
    // Where a row's text begins, right of the bar of a marked row.
    static int TextLeft();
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
    // The colour the style's highlight `item` shows over `base`: a style may
    // draw it translucent (Windows' themes do). Kept while neither changes.
    QColor SelectedBackground(const QStyleOptionViewItem& item, const QColor& base);

    int rowHeight_ = 15;
    struct DrawnHighlight {
        QSize size;
        int state = 0;
        QRgb base = 0;
        QRgb highlight = 0;
        QColor colour; // invalid until first drawn
    } drawnHighlight_;
    std::vector<GlyphFont> glyphFonts_;
    std::vector<GlyphBatch> batches_;
    // Buffers of AddGlyphs, kept from row to row.
    std::vector<quint32> glyphIndexes_;
    std::vector<QPointF> advances_;
};

} // namespace windows
