/*
 * Serves byte lines to a Qt view, decoding a row only when it is asked for, and keeps marks beside
 * them: likely-match flags with their count, reasons, one best row, and settled rows. The marks
 * are stored by row number, so inserting and removing a line shifts them with it, and loading new
 * lines clears them. The flags keep one entry per line, which lets data() index them after
 * checking the row against the lines alone. Setters compare first and emit dataChanged only where
 * marks differ.
 */
#include "windows/main/log_list_model.h"

#include "windows/cp1250_text.h"
#include "windows/window_text.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>

#include <algorithm>

namespace windows {


const QString& LogListModel::LikelyMatchDescription()
{
    static const QString text = QString::fromLatin1(kLikelyMatch);
    return text;
}

QColor LogListModel::LikelyMatchTint()
{
    // A pale amber: dark text stays readable on it, and it is a shade darker
    // than the white rows also in grey-scale.
    return QColor(255, 226, 150);
}

QChar LogListModel::LineFeedSignFor(const QFont& font)
{
    // U+240A SYMBOL FOR LINE FEED where the font has it, else a line-break
    // arrow that the common fonts all have, never a missing-glyph box.
    return QFontMetrics(font).inFontUcs4(0x240A) ? QChar(0x240A) : QChar(0x21B5);
}

QColor LogListModel::BestLikelyMatchTint()
{
    // The same amber, deeper: still a shade lighter than the text.
    return QColor(255, 198, 90);
}

const QString& LogListModel::SettledDescription()
{
    static const QString text = QString::fromLatin1(kSettled);
    return text;
}

QColor LogListModel::SettledTint()
{
    // A pale green, told from the likely match's amber also by the italics.
    return QColor(206, 236, 206);
}

int LogListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant LogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= lines_.size())
        return {};
    const size_t row = size_t(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        // A lone LF joins physical lines into one row: drawn as a sign, so
        // the operator sees that the row holds more than one line.
        QString text = DecodeCp1250(lines_[row]);
        text.replace(QLatin1Char('\n'), lineFeedSign_);
        return text;
    }
    case Qt::AccessibleTextRole:
        // Unlike the displayed text, this keeps a joined row's LF as it is.
        return DecodeCp1250(lines_[row]);
    case Qt::FontRole: {
        const bool settled = IsSettled(index.row());
        if (!likely_[row] && !settled)
            return {};
        // Only the weight and the slant are set: the rest comes from the
        // view's font.
        QFont marked;
        if (likely_[row])
            marked.setBold(true);
        if (settled)
            marked.setItalic(true);
        return marked;
    }
    // Settled is tested first, here and for the mark colour, so a row that is both settled and a
    // likely match shows as settled; the font and the spoken description show both.
    case Qt::BackgroundRole:
        if (IsSettled(index.row()))
            return SettledTint();
        if (!likely_[row])
            return {};
        return IsBestLikelyMatch(index.row()) ? BestLikelyMatchTint() : LikelyMatchTint();
    case MarkRole:
        if (IsSettled(index.row()))
            return QColor(0, 128, 0);
        if (!likely_[row])
            return {};
        return IsBestLikelyMatch(index.row()) ? QColor(204, 85, 0) : QColor(176, 120, 0);
    case Qt::ToolTipRole:
        return likely_[row] ? QVariant(LikelyMatchReason(index.row())) : QVariant();
    // Built up from the parts that apply. A likely row that is not the best, with a reason and
    // also settled, reads as the likely text, ": ", the reason, ", " and the settled text; a row
    // with neither mark gives no value.
    case Qt::AccessibleDescriptionRole: {
        QString said;
        if (likely_[row]) {
            said = LikelyMatchDescription();
            const QString reason = LikelyMatchReason(index.row());
            if (!reason.isEmpty())
                said += (IsBestLikelyMatch(index.row()) ? QString::fromLatin1(kBestLikelyMatch) : QStringLiteral(": ")) + reason;
        }
        if (IsSettled(index.row()))
            said += (said.isEmpty() ? QString() : QStringLiteral(", ")) + SettledDescription();
        return said.isEmpty() ? QVariant() : QVariant(said);
    }
    default:
        return {};
    }
}

void LogListModel::Append(std::string line)
{
    Insert(int(lines_.size()), std::move(line));
}

// Needs 0 <= row <= line count. The new row copies the flag and reason of the row it displaces,
// but not its best or settled mark. So inserting at 3 and then removing 4 leaves the flag and
// reason at 3, while best and settled go with the old line.
void LogListModel::Insert(int row, std::string line)
{
    const size_t at = size_t(row);
    // Read before anything moves; at the end of the list there is no row to copy from, so an
    // appended line is unmarked.
    const bool mark = at < likely_.size() && likely_[at];
    beginInsertRows(QModelIndex(), row, row);
    lines_.Insert(at, std::move(line));
    likely_.insert(likely_.begin() + row, mark);
    likelyCount_ += mark ? 1 : 0;
    // The new row takes the old one's reason too; rows after it move on.
    const auto found = std::find_if(reasons_.begin(), reasons_.end(), [row](const auto& r) { return r.first >= row; });
    const bool reasoned = found != reasons_.end() && found->first == row;
    for (auto it = found; it != reasons_.end(); ++it)
        ++it->first;
    // The displaced reason has already moved on, so the copy goes in front of it and the order
    // holds: reasons at 3 and 7, with an insert at 3, become 3, 4 and 8.
    if (reasoned)
        reasons_.insert(found, {row, found->second});
    if (best_ >= row)
        ++best_;
    for (int& settled : settled_)
        settled += settled >= row ? 1 : 0;
    endInsertRows();
}

void LogListModel::Remove(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    lines_.Erase(size_t(row));
    // The count must be lowered while the row's flag can still be read.
    likelyCount_ -= likely_[size_t(row)] ? 1 : 0;
    likely_.erase(likely_.begin() + row);
    std::erase_if(reasons_, [row](const auto& r) { return r.first == row; });
    for (auto& reason : reasons_)
        reason.first -= reason.first > row ? 1 : 0;
    // With best at 5, removing 5 gives -1, removing 2 gives 4, and removing 8 leaves 5.
    best_ = best_ == row ? -1 : best_ - (best_ > row ? 1 : 0);
    // Erase before shifting: with 5 and 6 settled, removing 5 leaves 6, which becomes 5. Shifted
    // first, 6 would turn into 5 and be erased too.
    std::erase(settled_, row);
    for (int& settled : settled_)
        settled -= settled > row ? 1 : 0;
    endRemoveRows();
}

// Runs `fill` between the reset signals, so the view drops its old indexes before the lines
// change. The flags are sized afterwards, from the new line count.
void LogListModel::Reset(const std::function<void()>& fill)
{
    beginResetModel();
    fill();
    likely_.assign(lines_.size(), false);
    likelyCount_ = 0;
    reasons_.clear();
    best_ = -1;
    settled_.clear();
    endResetModel();
}

void LogListModel::Assign(std::vector<std::string>&& lines)
{
    Reset([&] { lines_.Assign(std::move(lines)); });
}

void LogListModel::Assign(std::shared_ptr<const platform::LineBlock> block)
{
    Reset([&] { lines_.Assign(std::move(block)); });
}

// Replaces flags, reasons and best row in one go. Marks for rows outside the list are dropped, and
// if several are called best, the last one counts.
void LogListModel::SetLikelyMatches(const review::LikelyMatches& marks)
{
    std::vector<std::pair<int, QString>> reasons;
    int best = -1;
    // The rows marked, in order: the flags are compared and set through
    // them alone, not line by line (a log of 200,000 lines has a few).
    std::vector<int> rows;
    for (const review::LikelyMatch& m : marks.marks) {
        if (m.row < 0 || size_t(m.row) >= lines_.size())
            continue;
        reasons.emplace_back(m.row, QString::fromUtf8(m.reason.data(), qsizetype(m.reason.size())));
        rows.push_back(m.row);
        if (m.best)
            best = m.row;
    }
    // Compared before the members are overwritten below.
    const bool same = reasons == reasons_ && best == best_;
    reasons_ = std::move(reasons);
    best_ = best;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Without duplicates, an equal count and a flag on each new row prove the two sets equal. With
    // 2 and 5 flagged, {2, 6} fails at 6 and {2} fails on the count.
    const bool sameFlags = rows.size() == likelyCount_ &&
                           std::all_of(rows.begin(), rows.end(), [this](int row) { return bool(likely_[size_t(row)]); });
    // Only reasons or the best row changed, so the font role is left out: the bold rows are the
    // same.
    if (!same && !lines_.empty() && sameFlags)
        emit dataChanged(index(0), index(int(lines_.size()) - 1),
                         {Qt::BackgroundRole, MarkRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
    if (sameFlags)
        return;
    likely_.assign(lines_.size(), false);
    for (const int row : rows)
        likely_[size_t(row)] = true;
    likelyCount_ = rows.size();
    if (!lines_.empty())
        emit dataChanged(index(0), index(int(lines_.size()) - 1),
                         {Qt::FontRole, Qt::BackgroundRole, MarkRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

bool LogListModel::IsBestLikelyMatch(int row) const
{
    return row >= 0 && row == best_ && IsLikelyMatch(row);
}

// Empty for an unmarked row as well as for a mark without a reason. The binary search needs the
// reasons in ascending row order.
QString LogListModel::LikelyMatchReason(int row) const
{
    if (!IsLikelyMatch(row))
        return {};
    const auto found = std::lower_bound(reasons_.begin(), reasons_.end(), row,
                                        [](const auto& r, int at) { return r.first < at; });
    return found != reasons_.end() && found->first == row ? found->second : QString();
}

// Starts beside `row`, not on it, and does not wrap. With 2 and 5 flagged, going from 2 by 1 gives
// 5 and by -1 gives -1. `step` must not be 0, or the search would stay in place.
int LogListModel::NextLikelyMatch(int row, int step) const
{
    for (int at = row + step; at >= 0 && size_t(at) < likely_.size(); at += step)
        if (likely_[size_t(at)])
            return at;
    return -1;
}

int LogListModel::BestLikelyMatch() const
{
    // Without a best row, falls back to the first flagged one: starting from -1 by 1 tests row 0
    // first. Gives -1 when nothing is flagged.
    return IsLikelyMatch(best_) ? best_ : NextLikelyMatch(-1, 1);
}

void LogListModel::SetLikelyMatches(std::vector<bool> flags)
{
    reasons_.clear();
    best_ = -1;
    SetFlags(std::move(flags));
}

void LogListModel::SetFlags(std::vector<bool> flags)
{
    // Missing flags count as false and surplus ones are cut, which keeps one flag per line.
    flags.resize(lines_.size(), false);
    if (flags == likely_)
        return;
    likely_ = std::move(flags);
    likelyCount_ = size_t(std::count(likely_.begin(), likely_.end(), true));
    if (!lines_.empty())
        emit dataChanged(index(0), index(int(lines_.size()) - 1),
                         {Qt::FontRole, Qt::BackgroundRole, MarkRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

bool LogListModel::IsLikelyMatch(int row) const
{
    return row >= 0 && size_t(row) < likely_.size() && likely_[size_t(row)];
}

void LogListModel::SetSettledRows(std::vector<int> rows)
{
    std::erase_if(rows, [this](int row) { return row < 0 || size_t(row) >= lines_.size(); });
    // IsSettled searches by halves, so the rows must be stored sorted.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows == settled_)
        return;
    // After the swap `rows` holds the old set, so rows losing the mark are redrawn too: going from
    // {2, 5} to {5, 9} signals 2, 5, 5 and 9.
    std::swap(settled_, rows);
    // The rows that were settled and those that are now.
    for (const std::vector<int>* changed : {&rows, &settled_})
        for (const int row : *changed)
            emit dataChanged(index(row), index(row), {Qt::FontRole, Qt::BackgroundRole, MarkRole, Qt::AccessibleDescriptionRole});
}

bool LogListModel::IsSettled(int row) const
{
    return std::binary_search(settled_.begin(), settled_.end(), row);
}

} // namespace windows
