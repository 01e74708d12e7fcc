#include "windows/main/log_list_model.h"

#include "windows/cp1250_text.h"

#include <QColor>
#include <QFont>

#include <algorithm>

namespace windows {

const QString& LogListModel::LikelyMatchDescription()
{
    static const QString text = QStringLiteral("likely match");
    return text;
}

QColor LogListModel::LikelyMatchTint()
{
    // A pale amber: dark text stays readable on it, and it is a shade darker
    // than the white rows also in grey-scale.
    return QColor(255, 226, 150);
}

const QString& LogListModel::SettledDescription()
{
    static const QString text = QStringLiteral("settled");
    return text;
}

QColor LogListModel::SettledTint()
{
    // A pale green, told from the likely match's amber also by the italics.
    return QColor(206, 236, 206);
}

int LogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant LogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= lines_.size())
        return {};
    const size_t row = size_t(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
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
    case Qt::BackgroundRole:
        if (IsSettled(index.row()))
            return SettledTint();
        return likely_[row] ? QVariant(LikelyMatchTint()) : QVariant();
    case Qt::AccessibleDescriptionRole:
        if (IsSettled(index.row()))
            return likely_[row] ? QVariant(LikelyMatchDescription() + QStringLiteral(", ") + SettledDescription())
                                : QVariant(SettledDescription());
        return likely_[row] ? QVariant(LikelyMatchDescription()) : QVariant();
    default:
        return {};
    }
}

void LogListModel::Append(std::string line)
{
    Insert(int(lines_.size()), std::move(line));
}

void LogListModel::Insert(int row, std::string line)
{
    const size_t at = size_t(row);
    const bool mark = at < likely_.size() && likely_[at];
    beginInsertRows(QModelIndex(), row, row);
    lines_.Insert(at, std::move(line));
    likely_.insert(likely_.begin() + row, mark);
    for (int& settled : settled_)
        settled += settled >= row ? 1 : 0;
    endInsertRows();
}

void LogListModel::Remove(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    lines_.Erase(size_t(row));
    likely_.erase(likely_.begin() + row);
    std::erase(settled_, row);
    for (int& settled : settled_)
        settled -= settled > row ? 1 : 0;
    endRemoveRows();
}

void LogListModel::Reset(const std::function<void()>& fill)
{
    beginResetModel();
    fill();
    likely_.assign(lines_.size(), false);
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

void LogListModel::SetLikelyMatches(std::vector<bool> flags)
{
    flags.resize(lines_.size(), false);
    if (flags == likely_)
        return;
    likely_ = std::move(flags);
    if (!lines_.empty())
        emit dataChanged(index(0), index(int(lines_.size()) - 1),
                         {Qt::FontRole, Qt::BackgroundRole, Qt::AccessibleDescriptionRole});
}

bool LogListModel::IsLikelyMatch(int row) const
{
    return row >= 0 && size_t(row) < likely_.size() && likely_[size_t(row)];
}

void LogListModel::SetSettledRows(std::vector<int> rows)
{
    std::erase_if(rows, [this](int row) { return row < 0 || size_t(row) >= lines_.size(); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows == settled_)
        return;
    std::swap(settled_, rows);
    // The rows that were settled and those that are now.
    for (const std::vector<int>* changed : {&rows, &settled_})
        for (const int row : *changed)
            emit dataChanged(index(row), index(row), {Qt::FontRole, Qt::BackgroundRole, Qt::AccessibleDescriptionRole});
}

bool LogListModel::IsSettled(int row) const
{
    return std::binary_search(settled_.begin(), settled_.end(), row);
}

} // namespace windows
