/*
 * Fills a table with the records of a folder, and makes the costly likely matches in small chunks
 * on the event loop. The window reads the folder into the model, and the model turns filter and
 * sort column into a list of record numbers, so a row means something only until that list is
 * built again. Painting a cell without a match asks for it, a timer then makes what was asked, and
 * a sort by match runs a pass over the rows before it orders them. File watching brings in journal
 * changes, which either repaint rows or rebuild the list. The count line is written again after
 * each of these steps that changes its numbers.
 */
#include "windows/records/records_window.h"

#include "platform/file_system.h"
#include "review/log_line.h"
#include "windows/cp1250_text.h"
#include "windows/main/log_list_model.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <exception>

namespace windows {

namespace {

// In the order of review::RecordColumn, since data() casts a column's index to that type, with the
// match column last. A list too short would still compile and leave null pointers at its end.
constexpr std::array<const char*, kRecordsColumnCount> kHeaders = {
    "Log", "Line", "Time", "Own call", "Worked call", "Band", "Mode", "State", "Likely match",
};
constexpr int kRowHeight = 18;
// The time a turn of the event loop gives to making matches, so that the
// window keeps painting while they are made.
constexpr qint64 kMatchChunkMs = 12;
// How long the view stays still before the matches in view are made, and
// between their chunks.
constexpr int kMatchWaitMs = 40;
// What a cell shows while its match is being made.
constexpr char16_t kMatchPending[] = u"\u2026";

QString Thousands(size_t n)
{
    const std::string digits = std::to_string(n);
    QString text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, it included, are a multiple of three:
        // 46467 has three left at i = 2 and gives 46,467. The test of i keeps 204 from becoming
        // ,204.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += QLatin1Char(',');
        text += QLatin1Char(digits[i]);
    }
    return text;
}

} // namespace

RecordsModel::RecordsModel(QObject* parent) : QAbstractTableModel(parent), makeTimer_(new QTimer(this))
{
    // Single shot, and started anew by each Want: a burst of painted cells ends in one call of
    // MakeWanted.
    makeTimer_->setSingleShot(true);
    connect(makeTimer_, &QTimer::timeout, this, &RecordsModel::MakeWanted);
}

// Builds the rows from the records as they are now. With sort column -1 neither sort runs and the
// order Select gives stays. The reset makes views drop their selection and indexes, so a caller
// that wants to keep a selection must remember the record, not the row.
void RecordsModel::Refilter()
{
    beginResetModel();
    rows_ = records_.Select(filter_);
    if (sortColumn_ == kMatchColumn)
        matches_.Sort(rows_, sortOrder_ == Qt::DescendingOrder);
    else if (sortColumn_ >= 0)
        records_.Sort(rows_, review::RecordColumn(sortColumn_), sortOrder_ == Qt::DescendingOrder);
    endResetModel();
    // A pass for a sort makes the matches of the rows shown now.
    if (sortPass_.active) {
        // Starting again from 0 costs little, as MakeForSort passes over matches already known.
        sortPass_.wanted = rows_;
        sortPass_.made = 0;
    }
}

void RecordsModel::Want(size_t record) const
{
    wanted_.push_back(std::uint32_t(record));
    // Made once the view has been still a moment: typing into the filter or
    // scrolling is drawn at once, the matches of what stays in view after.
    makeTimer_->start(kMatchWaitMs);
}

void RecordsModel::MakeOne(size_t record)
{
    // Run from the event loop: nothing may leave it; a match that cannot be
    // made stays unmade until its row is painted again.
    // The main window's clocks while they are of this folder (or none yet):
    // learnt once for both; another folder's are not learnt over.
    review::FolderClocks& clocks =
        clocks_->Folder().empty() || clocks_->Folder() == records_.Folder() ? *clocks_ : ownClocks_;
    try {
        matches_.Make(records_, record, clocks);
    } catch (const std::exception&) {
    }
}

void RecordsModel::MakeWanted()
{
    QElapsedTimer chunk;
    chunk.start();
    std::vector<size_t> made;
    // At least one match is made per turn, however slow it is, so the list always shrinks. If the
    // first takes 30 ms, the 12 ms are over and the loop ends after it.
    size_t taken = 0;
    // The newest asked first: the rows in view now.
    while (taken < wanted_.size() && (made.empty() || chunk.elapsed() < kMatchChunkMs)) {
        const size_t record = wanted_[wanted_.size() - 1 - taken++];
        // A number may be left from a folder read before, with more records than this one, and a
        // cell painted twice has asked twice.
        if (record >= records_.size() || matches_.Known(record))
            continue;
        MakeOne(record);
        made.push_back(record);
    }
    // The taken ones are cut off the end before the change is told: a cell read in answer to the
    // signal may push a new wish there, which a later cut would drop.
    wanted_.resize(wanted_.size() - taken);
    MatchesChanged(made);
    if (!wanted_.empty() && !makeTimer_->isActive())
        makeTimer_->start(kMatchWaitMs);
}

void RecordsModel::FolderClocksLearnt()
{
    matches_.Clear();
    if (sortPass_.active) {
        // A running pass has its next MakeForSort call queued already, so setting the count back
        // is enough and no second call is started.
        sortPass_.made = 0;
    } else if (sortColumn_ == kMatchColumn) {
        // The rows stay in the order of the old matches until the pass has made them all again.
        sortPass_ = SortPass{true, rows_, 0, sortOrder_};
        QTimer::singleShot(0, this, &RecordsModel::MakeForSort);
    }
    if (!rows_.empty())
        emit dataChanged(index(0, kMatchColumn), index(int(rows_.size()) - 1, kMatchColumn));
}

void RecordsModel::MakeForSort()
{
    // A queued call can arrive after sort() has ended the pass for another column.
    if (!sortPass_.active)
        return;
    QElapsedTimer chunk;
    chunk.start();
    bool madeOne = false;
    // Known matches do not count against the time until one has been made, so a pass over rows all
    // known ends within one call.
    while (sortPass_.made < sortPass_.wanted.size() && (!madeOne || chunk.elapsed() < kMatchChunkMs)) {
        // A record whose match cannot be made is counted too, so the pass still reaches its end.
        const size_t record = sortPass_.wanted[sortPass_.made++];
        if (!matches_.Known(record)) {
            MakeOne(record);
            madeOne = true;
        }
    }
    if (sortPass_.made < sortPass_.wanted.size()) {
        emit SortPassProgress();
        QTimer::singleShot(0, this, &RecordsModel::MakeForSort);
        return;
    }
    // Cleared before Refilter, which would otherwise take the pass as running and set it back to
    // its start.
    sortPass_.active = false;
    sortColumn_ = kMatchColumn;
    sortOrder_ = sortPass_.order;
    Refilter();
    emit SortPassProgress();
}

void RecordsModel::MatchesChanged(const std::vector<size_t>& records)
{
    for (const size_t record : records) {
        const int row = RowOf(record);
        if (row >= 0)
            emit dataChanged(index(row, kMatchColumn), index(row, kMatchColumn));
    }
}

void RecordsModel::SetFilter(const std::string& filter)
{
    filter_ = filter;
    Refilter();
}

// A linear search through the rows, run once per record by the callers that tell of changes.
int RecordsModel::RowOf(size_t record) const
{
    for (size_t row = 0; row < rows_.size(); ++row)
        if (rows_[row] == record)
            return int(row);
    return -1;
}

bool RecordsModel::FollowJournal()
{
    const std::vector<size_t> changed = records_.FollowJournal();
    // A decision rewrites logs: the matches over the logs changed since are
    // made again, as is the match of a record the journal changed.
    std::vector<size_t> remake = matches_.ForgetChangedLogs();
    for (const size_t record : changed) {
        matches_.Forget(record);
        remake.push_back(record);
    }
    // Told before the early return below, since a log may have changed while the journal brought
    // nothing new.
    MatchesChanged(remake);
    if (changed.empty())
        return false;
    // A new state can move a record into or out of what the filter shows, or to another place in
    // the order by state, so the rows are built again. Otherwise the changed rows are only
    // repainted, which leaves the view's selection alone. A filter of blanks counts as none.
    const bool membersMayChange = !review::Trim(filter_).empty() || sortColumn_ == int(review::RecordColumn::State);
    if (membersMayChange) {
        Refilter();
        return true;
    }
    for (const size_t record : changed) {
        const int row = RowOf(record);
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, kRecordsColumnCount - 1));
    }
    return true;
}

int RecordsModel::rowCount(const QModelIndex& parent) const
{
    // A table has no rows below a cell, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(rows_.size());
}

int RecordsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kRecordsColumnCount;
}

QVariant RecordsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const size_t record = rows_[size_t(index.row())];
    // Handled before the switch, because this column lies past those the records know and must not
    // reach records_.Column. Its other roles go on to the switch, so tint and tooltip cover the
    // whole row.
    if (index.column() == kMatchColumn && role == Qt::DisplayRole) {
        if (const review::RecordMatch* match = matches_.Known(record))
            return DecodeCp1250(review::MatchText(*match));
        Want(record);
        return QString::fromUtf16(kMatchPending);
    }
    switch (role) {
    case Qt::DisplayRole: return DecodeCp1250(records_.Column(record, review::RecordColumn(index.column())));
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: return DecodeCp1250(records_.Text(record));
    case Qt::BackgroundRole:
        if (records_.State(record) != review::RecordState::Open)
            return LogListModel::SettledTint();
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == int(review::RecordColumn::Line))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant RecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kRecordsColumnCount)
        return QString::fromLatin1(kHeaders[size_t(section)]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void RecordsModel::sort(int column, Qt::SortOrder order)
{
    if (column == kMatchColumn) {
        // The pass makes the same matches for either direction, so a second click only changes the
        // order used at its end.
        if (sortPass_.active) {
            sortPass_.order = order;
            return;
        }
        if (column == sortColumn_ && order == sortOrder_)
            return;
        // sortColumn_ keeps its old value until the pass ends, so a filter typed meanwhile still
        // shows rows in the old order. The first chunk is made right here: with all matches known
        // the rows are sorted before this returns.
        sortPass_ = SortPass{true, rows_, 0, order};
        MakeForSort();
        return;
    }
    // Another column: a pass for the matches' order is not wanted any more.
    if (sortPass_.active) {
        sortPass_.active = false;
        emit SortPassProgress();
    }
    // Tested after the pass is ended: a click back to the column still in force stops the pass,
    // and the rows are in that order already.
    if (column == sortColumn_ && order == sortOrder_)
        return;
    sortColumn_ = column;
    sortOrder_ = order;
    Refilter();
}

RecordsWindow::RecordsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), model_(new RecordsModel(this)), filter_(new QLineEdit(this)),
      table_(new QTableView(this)), count_(new QLabel(this)), watcher_(new QFileSystemWatcher(this))
{
    setWindowTitle(QStringLiteral("Records"));
    resize(1000, 460);
    filter_->setPlaceholderText(QStringLiteral("Filter: a call, a log name or a state"));
    filter_->setAccessibleName(QStringLiteral("Filter"));
    filter_->setClearButtonEnabled(true);
    table_->setAccessibleName(QStringLiteral("Records"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Fixed rows: the view never measures tens of thousands of them.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_->horizontalHeader()->setStretchLastSection(true);
    // One width for each column but the last, which stretches.
    const std::array<int, kRecordsColumnCount - 1> widths{100, 45, 125, 85, 90, 50, 45, 230};
    for (size_t c = 0; c < widths.size(); ++c)
        table_->setColumnWidth(int(c), widths[c]);
    // The walk's order until a header is clicked.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Switching sorting on sorts at once by the header's indicator, so the indicator has to be at
    // -1 before this.
    table_->setSortingEnabled(true);
    count_->setAccessibleName(QStringLiteral("Count"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filter_);
    layout->addWidget(table_);
    layout->addWidget(count_);

    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->SetFilter(EncodeCp1250(text));
        ShowCount();
    });
    // Enter in the filter box goes to the table's first row.
    connect(filter_, &QLineEdit::returnPressed, this, [this] {
        if (model_->rowCount() > 0) {
            table_->setFocus(Qt::OtherFocusReason);
            table_->selectRow(0);
        }
    });
    connect(table_, &QAbstractItemView::activated, this, &RecordsWindow::Choose);
    connect(model_, &RecordsModel::SortPassProgress, this, &RecordsWindow::ShowCount);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { FollowJournal(); });
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { FollowJournal(); });
    ShowCount();
}

void RecordsWindow::ReadFolder(const std::string& folder, const std::vector<std::string>& entries)
{
    // Matches are kept by record number, and a new read gives the numbers to other records.
    model_->Matches().Clear();
    model_->Records().Read(folder, entries);
    model_->Refilter();
    // After Read, because Watch takes the folder from the records.
    Watch();
    ShowCount();
}

void RecordsWindow::Watch()
{
    // Qt warns when it is given an empty list to remove.
    if (!watcher_->files().isEmpty())
        watcher_->removePaths(watcher_->files());
    if (!watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
    const std::string& folder = Folder();
    if (folder.empty())
        return;
    // The folder tells of a journal made, replaced or removed; the file of
    // rows appended to it.
    watcher_->addPath(DecodeCp1250(folder));
    const std::string journal = review::JournalPath(folder);
    if (platform::FileExists(journal))
        watcher_->addPath(DecodeCp1250(journal));
}

void RecordsWindow::FollowJournal()
{
    // The row shown at the top and the one selected stay where they are.
    const QModelIndex current = table_->currentIndex();
    // Kept as a record, since the rows may be built again: the one selected in row 10 may be in
    // row 7 afterwards, or gone when the filter no longer passes it.
    const size_t selected = current.isValid() ? model_->RecordAt(current.row()) : review::NilRecords::kNone;
    if (model_->FollowJournal()) {
        if (selected != review::NilRecords::kNone) {
            const int row = model_->RowOf(selected);
            if (row >= 0 && (!table_->currentIndex().isValid() || table_->currentIndex().row() != row))
                table_->selectRow(row);
        }
        ShowCount();
    }
    // A journal made since, or one that replaced the file watched.
    const std::string journal = review::JournalPath(Folder());
    // Qt stops watching a file that was removed or renamed away, so an empty list with a journal
    // present means it has to be added again.
    if (!Folder().empty() && watcher_->files().isEmpty() && platform::FileExists(journal))
        watcher_->addPath(DecodeCp1250(journal));
    else if (!watcher_->files().isEmpty() && !platform::FileExists(journal))
        watcher_->removePaths(watcher_->files());
}

void RecordsWindow::SelectShown(const std::string& log, size_t line)
{
    const size_t record = model_->Records().Find(log, line);
    const int row = record == review::NilRecords::kNone ? -1 : model_->RowOf(record);
    if (row < 0)
        return;
    // Selecting a row does not activate it, so Choose does not run and the main window is not sent
    // back to the record it already shows.
    table_->selectRow(row);
    table_->scrollTo(model_->index(row, 0));
}

// With 1204 open, 46467 in total and 300 shown this gives "1,204 of 46,467 open, 300 shown"; the
// last part is left out when every record is shown.
QString RecordsWindow::CountText(size_t open, size_t total, size_t shown)
{
    QString text = Thousands(open) + QStringLiteral(" of ") + Thousands(total) + QStringLiteral(" open");
    if (shown != total)
        text += QStringLiteral(", ") + Thousands(shown) + QStringLiteral(" shown");
    return text;
}

void RecordsWindow::ShowCount()
{
    const review::NilRecords& records = model_->Records();
    QString text = CountText(records.OpenCount(), records.size(), size_t(model_->rowCount()));
    // Only the first unreadable log is named, with its reason, to keep the line short; the number
    // tells of the rest.
    if (!records.Unreadable().empty())
        text += QStringLiteral("; ") + QString::number(records.Unreadable().size()) +
                QStringLiteral(" log(s) cannot be read, first ") + DecodeCp1250(records.Unreadable().front().first) +
                QStringLiteral(": ") + DecodeCp1250(records.Unreadable().front().second);
    if (!records.JournalProblem().empty())
        text += QStringLiteral("; journal: ") + DecodeCp1250(records.JournalProblem());
    if (model_->MakingForSort())
        text += QStringLiteral("; likely matches for the sort: ") + Thousands(model_->SortPassMade()) +
                QStringLiteral(" of ") + Thousands(model_->SortPassWanted());
    count_->setText(text);
}

void RecordsWindow::Choose(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The row is turned into its record here, as rows move with filter and sort; the entry and
    // line sent on do not depend on either.
    const size_t record = model_->RecordAt(index.row());
    emit RecordChosen(model_->Records().Entry(record), qulonglong(model_->Records().Line(record)));
}

} // namespace windows
