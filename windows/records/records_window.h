#pragma once

// The records window: every NIL_ record of the folder in one table (log,
// line, time, own call, worked call, band, mode, state, and the best likely
// match with its score), sorted by any
// column (a click on its header), filtered by a call, a log name or a state
// typed into the filter box, with the count of open records below. Enter or
// a double click on a row asks the main window to show that record. The
// table follows the folder's journal: a decision made here or by another
// instance on the same folder appears in it as soon as the journal grows.
//
// A likely match costs a read of two logs, so the table opens without them:
// the rows in view get theirs once the view has been still a moment, a
// chunk at a time between turns of the event loop, each kept
// until the journal changes its record or its correspondent log changes;
// sorting by that column first makes the rest, a chunk per turn, the count
// line telling how far it is.

#include "review/clock_offset.h"
#include "review/nil_records.h"
#include "review/record_matches.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QTimer;
class QLabel;
class QLineEdit;
class QTableView;

namespace windows {

// The likely-match column, after the columns of the records.
inline constexpr int kMatchColumn = review::kRecordColumnCount;
inline constexpr int kRecordsColumnCount = review::kRecordColumnCount + 1;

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
    // Column -1 is the walk's order. By the likely-match column, the
    // matches not made yet are made first, a chunk per turn of the event
    // loop; the rows are ordered once all are made.
    void sort(int column, Qt::SortOrder order) override;

    // The folder's clocks the matches are made by (the main window's, so
    // that they are learnt once); the model's own when none are given.
    void SetFolderClocks(review::FolderClocks* clocks) { clocks_ = clocks ? clocks : &ownClocks_; }
    // Those clocks were learnt since (on a thread of their own): the matches
    // made before them are made again, a sort by them too.
    void FolderClocksLearnt();
    review::RecordMatches& Matches() { return matches_; }
    // While the matches are made for a sort: made and wanted so far.
    bool MakingForSort() const { return sortPass_.active; }
    size_t SortPassMade() const { return sortPass_.made; }
    size_t SortPassWanted() const { return sortPass_.wanted.size(); }

signals:
    // The sort's pass made another chunk of matches, or ended.
    void SortPassProgress();

private:
    // Asks for record `record`'s match: made at the next turn.
    void Want(size_t record) const;
    void MakeOne(size_t record);
    void MakeWanted();
    void MakeForSort();
    // The rows of `records` changed in the likely-match column.
    void MatchesChanged(const std::vector<size_t>& records);

    review::NilRecords records_;
    std::vector<std::uint32_t> rows_;
    std::string filter_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;

    review::RecordMatches matches_;
    review::FolderClocks ownClocks_;
    review::FolderClocks* clocks_ = &ownClocks_;
    // The records in view whose matches are asked for, made at the next turn.
    mutable std::vector<std::uint32_t> wanted_;
    QTimer* makeTimer_;
    struct SortPass {
        bool active = false;
        std::vector<std::uint32_t> wanted; // the rows' records, in their order
        size_t made = 0;                   // of wanted
        Qt::SortOrder order = Qt::AscendingOrder;
    } sortPass_;
};

class RecordsWindow : public QWidget {
    Q_OBJECT
public:
    explicit RecordsWindow(QWidget* parent = nullptr);

    // Reads the folder's records: `entries` are its file list's, in order.
    void ReadFolder(const std::string& folder, const std::vector<std::string>& entries);
    const std::string& Folder() const { return model_->Records().Folder(); }
    // Takes the journal's new rows now; the matches over correspondent
    // logs changed since are made again.
    void FollowJournal();
    // The folder's clocks the likely matches are made by.
    void SetFolderClocks(review::FolderClocks* clocks) { model_->SetFolderClocks(clocks); }
    void FolderClocksLearnt() { model_->FolderClocksLearnt(); }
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
