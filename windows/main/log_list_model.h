#pragma once

#include <QAbstractListModel>
#include <QColor>

#include "review/line_sequence.h"

#include <functional>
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
// list is loaded again.
//
// Apart from those, a few rows may be marked settled: the rows the journal
// says were re-marked for the record shown. A settled row is drawn in italics
// on a pale green row (a likely match stays bold) and described as "settled".
class LogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // What a screen reader says of a marked line.
    static const QString& LikelyMatchDescription();
    // The tint of a marked row.
    static QColor LikelyMatchTint();
    // What a screen reader says of a settled row, and its tint.
    static const QString& SettledDescription();
    static QColor SettledTint();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const review::LineSequence& Lines() const { return lines_; }
    void Append(std::string line);
    // 0 <= row <= the number of lines. The new line takes the mark of the
    // line it is put before: the engine replaces a line by inserting the new
    // one before it and deleting the old one, and the row keeps its mark.
    void Insert(int row, std::string line);
    // 0 <= row < the number of lines.
    void Remove(int row);
    // Replaces the lines; every mark is dropped.
    void Assign(std::vector<std::string>&& lines);
    void Assign(std::shared_ptr<const platform::LineBlock> block);

    // One flag per line, in their order; missing flags count as false.
    void SetLikelyMatches(std::vector<bool> flags);
    bool IsLikelyMatch(int row) const;

    // The settled rows, from 0; rows outside the list are left out.
    void SetSettledRows(std::vector<int> rows);
    bool IsSettled(int row) const;

private:
    void Reset(const std::function<void()>& fill);

    review::LineSequence lines_;
    std::vector<bool> likely_; // as many as lines_
    std::vector<int> settled_; // sorted; a few rows at most
};

} // namespace windows
