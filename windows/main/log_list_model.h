#pragma once

#include <QAbstractListModel>
#include <QChar>
#include <QColor>
#include <QFont>

#include "review/likely_match.h"
#include "review/line_sequence.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace windows {

// The lines of a list box as the engine gives them: raw bytes, shown decoded
// as Central European text. A line is decoded only when a view asks for it,
// so a list of many thousand lines costs no more than the lines themselves.
//
// Beside the lines the model keeps one mark per line: a likely match of the
// record being settled. A marked line is shown in bold on a tinted row (bold
// stays visible in grey-scale), the best one on a stronger tint; its reason
// in words is its tooltip, and screen readers hear "likely match: " (or
// "likely match, the best: ") and the reason. Marks are set for the whole
// list at once and all dropped when the list is loaded again. A lone LF
// inside a line (physical lines joined) is drawn as a sign, "\u240A" where
// the font has it.
//
// Apart from those, a few rows may be marked settled: the rows the journal
// says were re-marked for the record shown. A settled row is drawn in italics
// on a pale green row (a likely match stays bold) and described as "settled".
// Marked and settled rows also show a bar at their left edge (MarkRole).
class LogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // The colour of the bar a marked or settled row shows at its left edge,
    // also when it is selected: a QColor, to be shaded against the row.
    static constexpr int MarkRole = Qt::UserRole + 1;

    // What a screen reader says of a marked line.
    static const QString& LikelyMatchDescription();
    // The tint of a marked row, and of the best one.
    static QColor LikelyMatchTint();
    static QColor BestLikelyMatchTint();
    // What a screen reader says of a settled row, and its tint.
    static const QString& SettledDescription();
    static QColor SettledTint();

    // The sign a lone LF is drawn as in `font`, and the one this model uses.
    static QChar LineFeedSignFor(const QFont& font);
    void SetLineFeedSign(QChar sign) { lineFeedSign_ = sign; }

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
    // The marks with their reasons and the best one.
    void SetLikelyMatches(const review::LikelyMatches& marks);
    bool IsLikelyMatch(int row) const;
    bool IsBestLikelyMatch(int row) const;
    // Why the row is marked; empty for a row that is not.
    QString LikelyMatchReason(int row) const;
    // The nearest marked row after `row` (step 1) or before it (step -1);
    // -1 when there is none.
    int NextLikelyMatch(int row, int step) const;
    // The best mark (the first one when none is best); -1 when none.
    int BestLikelyMatch() const;

    // The settled rows, from 0; rows outside the list are left out.
    void SetSettledRows(std::vector<int> rows);
    bool IsSettled(int row) const;

private:
    void Reset(const std::function<void()>& fill);
    void SetFlags(std::vector<bool> flags);

    review::LineSequence lines_;
    std::vector<bool> likely_; // as many as lines_
    size_t likelyCount_ = 0;   // of them set
    std::vector<std::pair<int, QString>> reasons_; // by row; the marked rows
    int best_ = -1;
    std::vector<int> settled_; // sorted; a few rows at most
    QChar lineFeedSign_ = QChar(0x240A);
};

} // namespace windows
