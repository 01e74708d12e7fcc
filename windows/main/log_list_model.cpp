#include "windows/main/log_list_model.h"

#include "windows/cp1250_text.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>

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

QChar LogListModel::LineFeedSignFor(const QFont& font)
{
    // U+240A SYMBOL FOR LINE FEED where the font has it, else a line-break
    // arrow that the common fonts all have, never a missing-glyph box.
    return QFontMetrics(font).inFontUcs4(0x240A) ? QChar(0x240A) : QChar(0x21B5);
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
    case Qt::DisplayRole: {
        // A lone LF joins physical lines into one row: drawn as a sign, so
        // the operator sees that the row holds more than one line.
        QString text = DecodeCp1250(lines_[row]);
        text.replace(QLatin1Char('\n'), lineFeedSign_);
        return text;
    }
    case Qt::AccessibleTextRole:
        return DecodeCp1250(lines_[row]);
    case Qt::FontRole:
        if (likely_[row]) {
            // Only the weight is set: the rest comes from the view's font.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        return likely_[row] ? QVariant(LikelyMatchTint()) : QVariant();
    case Qt::AccessibleDescriptionRole:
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
    lines_.insert(lines_.begin() + row, std::move(line));
    likely_.insert(likely_.begin() + row, mark);
    endInsertRows();
}

void LogListModel::Remove(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    lines_.erase(lines_.begin() + row);
    likely_.erase(likely_.begin() + row);
    endRemoveRows();
}

void LogListModel::Assign(std::vector<std::string>&& lines)
{
    beginResetModel();
    lines_ = std::move(lines);
    likely_.assign(lines_.size(), false);
    endResetModel();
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

} // namespace windows
