#pragma once

// The records window: every NIL_ record of the folder in one table (log,
// line, time, own call, worked call, band, mode, state), sorted by any
// column (a click on its header), filtered by a call, a log name or a state
// typed into the filter box, with the count of open records below. Enter or
// a double click on a row asks the main window to show that record. The
// table follows the folder's journal: a decision made here or by another
// instance on the same folder appears in it as soon as the journal grows.

#include "review/nil_records.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QTableView;

namespace windows {

// The rows shown: the records that pass the filter, in the chosen order.
class RecordsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordsModel(QObject* parent = nullptr);

    review::NilRecords& Records() { return records_; }
    const review::NilRecords& Records() const { return records_; }
    // The records again after they were read or their states changed.
    void Refilter();
    void SetFilter(const std::string& filter);
    // The record of row `row`.
    size_t RecordAt(int row) const { return rows_[size_t(row)]; }
    // The row of record `record`; -1 when the filter leaves it out.
    int RowOf(size_t record) const;
    // The journal's rows added since the last look; true when a state changed.
    bool FollowJournal();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Column -1 is the walk's order.
    void sort(int column, Qt::SortOrder order) override;

private:
    review::NilRecords records_;
    std::vector<std::uint32_t> rows_;
    std::string filter_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

class RecordsWindow : public QWidget {
    Q_OBJECT
public:
    explicit RecordsWindow(QWidget* parent = nullptr);

    // Reads the folder's records: `entries` are its file list's, in order.
    void ReadFolder(const std::string& folder, const std::vector<std::string>& entries);
    const std::string& Folder() const { return model_->Records().Folder(); }
    // Takes the journal's new rows now.
    void FollowJournal();
    // Selects the row of the record the main window shows (log file name,
    // line), when the filter shows it; nothing is chosen by it.
    void SelectShown(const std::string& log, size_t line);

    RecordsModel* Model() const { return model_; }
    QTableView* Table() const { return table_; }
    QLineEdit* FilterBox() const { return filter_; }
    QLabel* CountLine() const { return count_; }

    // "1,204 of 46,467 open", and how many the filter shows when it hides some.
    static QString CountText(size_t open, size_t total, size_t shown);

signals:
    // The operator chose a record: its file-list entry and line.
    void RecordChosen(int entry, qulonglong line);

private:
    void ShowCount();
    void Watch();
    void Choose(const QModelIndex& index);

    RecordsModel* model_;
    QLineEdit* filter_;
    QTableView* table_;
    QLabel* count_;
    QFileSystemWatcher* watcher_;
};

} // namespace windows
