/*
 * Serves raw log lines to Qt views, decoding each one only when a view asks for its text. Every
 * change to lines_ sits between the matching begin and end calls, which keep attached views in
 * step.
 */
#include "log_list_model.h"

#include "cp1250_text.h"

namespace windows {

int LogListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant LogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= lines_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return DecodeCp1250(lines_[size_t(index.row())]);
    return {};
}

void LogListModel::Append(std::string line)
{
    Insert(int(lines_.size()), std::move(line));
}

void LogListModel::Insert(int row, std::string line)
{
    // The row must lie from 0 to the line count; the count itself appends.
    beginInsertRows(QModelIndex(), row, row);
    lines_.insert(lines_.begin() + row, std::move(line));
    endInsertRows();
}

void LogListModel::Remove(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    lines_.erase(lines_.begin() + row);
    endRemoveRows();
}

void LogListModel::Assign(std::vector<std::string>&& lines)
{
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

} // namespace windows
