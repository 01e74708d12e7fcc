#pragma once

#include <QAbstractListModel>
#include <QChar>
#include <QColor>
#include <QFont>

#include <string>
#include <vector>

namespace windows {

// The lines of a list box as the engine gives them: raw bytes, shown decoded
// as Central European text. A line is decoded only when a view asks for it,
// so a list of many thousand lines costs no more than the lines themselves.
//
// Beside the lines the model keeps one mark per line: a likely match of the
// record being settled. A marked line is shown in bold on a tinted row (bold
// stays visible in grey-scale) and described as "likely match" to screen
// readers. Marks are set for the whole list at once and all dropped when the
// list is loaded again. A lone LF inside a line is drawn as "␊".
class LogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // What a screen reader says of a marked line.
    static const QString& LikelyMatchDescription();
    // The tint of a marked row.
    static QColor LikelyMatchTint();

    // The sign a lone LF is drawn as in `font`, and the one this model uses.
    static QChar LineFeedSignFor(const QFont& font);
    void SetLineFeedSign(QChar sign) { lineFeedSign_ = sign; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const std::vector<std::string>& Lines() const { return lines_; }
    void Append(std::string line);
    // 0 <= row <= the number of lines. The new line takes the mark of the
    // line it is put before: the engine replaces a line by inserting the new
    // one before it and deleting the old one, and the row keeps its mark.
    void Insert(int row, std::string line);
    // 0 <= row < the number of lines.
    void Remove(int row);
    // Replaces the lines; every mark is dropped.
    void Assign(std::vector<std::string>&& lines);

    // One flag per line, in their order; missing flags count as false.
    void SetLikelyMatches(std::vector<bool> flags);
    bool IsLikelyMatch(int row) const;

private:
    std::vector<std::string> lines_;
    std::vector<bool> likely_; // as many as lines_
    QChar lineFeedSign_ = QChar(0x240A);
};

} // namespace windows
