#pragma once

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace windows {

// The lines of a list box as the engine gives them: raw bytes, shown decoded
// as Central European text. A line is decoded only when a view asks for it,
// so a list of many thousand lines costs no more than the lines themselves.
class LogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const std::vector<std::string>& Lines() const { return lines_; }
    void Append(std::string line);
    // 0 <= row <= the number of lines.
    void Insert(int row, std::string line);
    // 0 <= row < the number of lines.
    void Remove(int row);
    void Assign(std::vector<std::string>&& lines);

private:
    std::vector<std::string> lines_;
};

} // namespace windows
