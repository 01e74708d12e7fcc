#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The review journal: one append-only file in the log folder,
// quellnor-journal.csv, that says who decided what and when. It is a CSV
// file (RFC 4180, UTF-8, a header row) that a spreadsheet opens; one row per
// event. The engine keeps every text of a row as the logs' bytes (code page
// 1250) and turns it into UTF-8 only in the file.
//
// A Change writes two rows with one change id: "begun" before the log is
// rewritten, and "done" or the error text once the missed list has been
// handled. A begun row without its end is a Change cut short; the operator
// finishes it or leaves it at the next Start, which writes a "finished" row
// with the same id.
namespace review {

inline constexpr std::string_view kJournalName = "quellnor-journal.csv";

inline constexpr std::string_view kEventChange = "change";
inline constexpr std::string_view kEventUndo = "undo";
inline constexpr std::string_view kEventPassed = "passed";
inline constexpr std::string_view kEventFinished = "finished";
// A record looked at and kept as a NIL on purpose, with an optional note.
inline constexpr std::string_view kEventLeftNil = "left NIL";
// The record an instance of the program shows now: its operator and host,
// and in the change column the instance's own id (InstanceId()). It decides
// nothing; a decision on the record after it, the same instance's next
// shown row, or kShownLastsSeconds end it.
inline constexpr std::string_view kEventShown = "shown";
inline constexpr long long kShownLastsSeconds = 4 * 60 * 60;

inline constexpr std::string_view kResultBegun = "begun";
inline constexpr std::string_view kResultDone = "done";
// A Change cut short that the operator chose to leave as it was.
inline constexpr std::string_view kResultLeft = "left as it was";

// What a Change did to the missed list; an undo writes "restored".
inline constexpr std::string_view kMissedEntryRemoved = "entry removed";
inline constexpr std::string_view kMissedListErased = "list erased";
inline constexpr std::string_view kMissedNoEntry = "no entry";
inline constexpr std::string_view kMissedNotFound = "not found";
inline constexpr std::string_view kMissedRestored = "restored";

struct JournalRow {
    std::string time;         // UTC, ISO 8601: 2024-08-03T15:08:00Z
    std::string operatorName; // login name
    std::string host;
    std::string event;        // change, undo, passed, finished
    std::string change;       // the change id; empty for passed
    std::string log;          // the checked log's file name
    size_t line = 0;          // the record's line in it, from 1
    std::string record;       // the record, as the top line shows it
    std::string correspondent; // the correspondent log's file name
    size_t changedLine = 0;   // the changed line's number in it; 0: none
    std::string before;       // that line before and after
    std::string after;
    std::string code;
    std::string missed;        // the missed list, relative to the folder
    std::string missedOutcome; // what happened to it
    std::string result;        // begun, done, left as it was, or the error text
    std::string note;          // the operator's note on a Change or a left NIL


    bool operator==(const JournalRow&) const = default;
};

// --- The file's text -------------------------------------------------------

// The header row, CR LF included. A journal begun before the note column
// has the header without it (OldJournalHeader); its rows are read as rows
// with an empty note, and rows appended to it keep its shape, without the
// note, so the file is never rewritten and a spreadsheet still reads it.
std::string JournalHeader();
std::string OldJournalHeader();
// One row as the file holds it, CR LF included; `withNote` false leaves
// the note column out, for a journal of the old shape. A field a
// spreadsheet would take for a formula (beginning with "=", "+", "-", "@",
// a tab, a CR or an apostrophe) gets one leading apostrophe, which
// ParseJournal takes off.
std::string FormatJournalRow(const JournalRow& row, bool withNote = true);
// One CSV field as the journal writes it: formula guard, then quoted when
// it holds a comma, a quote, a CR or an LF. `utf8` is already UTF-8.
std::string CsvField(std::string_view utf8);

struct ParsedJournal {
    std::vector<JournalRow> rows;
    // The line of the file each row begins on, from 1.
    std::vector<size_t> rowLines;
    // Lines (from 1) where a row begins that cannot be read.
    std::vector<size_t> damagedLines;
    // False when the file does not begin with the journal's header.
    bool ours = true;
    // False for a journal of the old shape, without the note column.
    bool withNote = true;
};
ParsedJournal ParseJournal(std::string_view bytes);

// --- The file --------------------------------------------------------------

std::string JournalPath(std::string_view folder);

// The journal's bytes: only an ordinary file of the folder itself, reached
// without following a link; nothing when the folder has none. Raises
// platform::NotOrdinaryFile for a link, a folder, a FIFO or a device in its
// place (JournalNotAFileText), and the I/O error of a journal that exists
// but cannot be read.
std::optional<std::string> ReadJournalBytes(std::string_view folder);

// Reads a folder's journal as ReadJournalBytes finds it; a folder without
// one gives no rows.
ParsedJournal ReadJournal(std::string_view folder);

// "The journal quellnor-journal.csv is not an ordinary file of this folder
// … and cannot be used."
std::string JournalNotAFileText();

// Appends one row (and the header first, when the file is new or empty)
// under an advisory lock on the journal, in one write, flushed to disk
// before it returns; a row cut short by a failed write is taken off again.
// The journal is reached as ReadJournalBytes reaches it. Raises
// platform::IoError when the journal cannot be written.
// `withNote` as for FormatJournalRow: false for a journal of the old shape.
void AppendJournalRow(std::string_view folder, const JournalRow& row, bool withNote = true);

// The length of the whole rows at the start of `bytes`, which begin where a
// row begins: up to the last CR LF outside quotes; 0 when there is none.
// A row being appended now is taken at the next look.
size_t WholeRows(std::string_view bytes);

// --- Who and when ----------------------------------------------------------

// The time now, UTC, ISO 8601 to the second.
std::string JournalTimeNow();
// The operator's login name and the host's name.
std::string OperatorName();
std::string HostName();
// "2024-08-03T15:08:00Z" as "2024-08-03 15:08 UTC"; other texts unchanged.
std::string ShownTime(std::string_view time);
// The seconds since 1970 of a journal time "2024-08-03T15:08:00Z"; none
// for a text of another form.
std::optional<long long> JournalSeconds(std::string_view time);
// This run of the program among the instances on a folder, as its shown
// rows name it: the process id.
std::string InstanceId();

// --- What the journal has decided -------------------------------------------

// A record settled by the journal: changed (and not undone since), passed
// over, or left NIL.
struct Decision {
    bool changed = false;
    bool leftNil = false;
    std::string note;          // the Change's or the left NIL's note
    std::string code;
    std::string by;
    std::string on;            // the row's time
    std::string correspondent; // for a Change
    size_t changedLine = 0;
    std::string changedTo;     // the line as the Change left it
};
// "changed to CALL by alice on 2024-08-03 15:08 UTC", "passed by … on …",
// "left NIL by … on …".
std::string DescribeDecision(const Decision& decision);

// Another instance showing a record: who and where, and since when.
struct Viewer {
    std::string by;
    std::string host;
    std::string on;
};
// "being looked at by alice on HOST".
std::string DescribeViewer(const Viewer& viewer);

// A Change whose begun row has no end yet.
struct OpenChange {
    JournalRow begun;
    size_t fileLine = 0; // where its row begins in the file
};

// The journal's rows taken in order: the decided records, found by a hash
// lookup, and the Changes cut short. Loading a journal is one pass over its
// bytes, which the book keeps: its rows are views into them, and only a
// field that needs decoding is copied.
class JournalBook {
public:
    JournalBook() = default;
    JournalBook(const JournalBook&) = delete;
    JournalBook& operator=(const JournalBook&) = delete;
    JournalBook(JournalBook&&) = default;
    JournalBook& operator=(JournalBook&&) = default;

    void Clear();
    // How the logs' names are compared: exactly (the default), or ignoring
    // ASCII letter case for a folder whose file system takes two such
    // names for one (platform::FolderTellsCaseApart). Clears the book.
    void SetNamesIgnoreCase(bool ignore);

    // Takes the rows of a journal file's bytes, after what the book holds.
    struct Loaded {
        bool ours = true; // false for a file that is not a journal: nothing taken
        bool withNote = true; // false for a journal of the old shape
        size_t rows = 0;
        std::vector<size_t> damagedLines;
    };
    Loaded Load(std::string bytes);
    void Apply(const JournalRow& row, size_t fileLine = 0);

    // The decision on a record: its log's file name (compared as
    // SetNamesIgnoreCase says), its line and its text must all agree. None
    // while it is open.
    std::optional<Decision> Find(std::string_view log, size_t line, std::string_view record) const;
    // What Find tells of a record without copying its texts: decided or
    // not, how, and the code and operator as views into the book (valid
    // while it holds its rows), for a look at every record of a folder.
    struct Verdict {
        bool decided = false;
        bool changed = false;
        bool leftNil = false;
        std::string_view code; // for a Change
        std::string_view by;
    };
    Verdict VerdictOn(std::string_view log, size_t line, std::string_view record) const;
    // The rows of `correspondent` (file name, compared as the log's) that
    // the record's live Changes re-marked, from 1.
    std::vector<size_t> ChangedLines(std::string_view log, size_t line, std::string_view record,
                                     std::string_view correspondent) const;
    // The instance other than this one (`host` and `instance` as InstanceId
    // gives it) whose last shown row names the record, when that row is no
    // older than kShownLastsSeconds before `now` (seconds since 1970) and
    // no decision on the record came after it.
    std::optional<Viewer> ShownElsewhere(std::string_view log, size_t line, std::string_view record,
                                         std::string_view host, std::string_view instance, long long now) const;
    // Changes begun and not ended, in the journal's order.
    std::vector<OpenChange> OpenChanges() const;
    size_t RecordCount() const { return records_.size(); }
    size_t RowCount() const { return rows_.size(); }
    // Of them, the shown rows, which decide nothing.
    size_t ShownRowCount() const { return shownRows_; }
    // Row `index` as the book holds it, and the file line it began on.
    JournalRow RowAt(size_t index) const;
    size_t FileLineOf(size_t index) const;

private:
    static constexpr size_t kNone = size_t(-1);
    static constexpr size_t kFields = 17;
    struct Row {
        std::array<std::string_view, kFields> fields; // texts, code page 1250
        size_t line = 0;
        size_t changedLine = 0;
        size_t fileLine = 0;
    };
    struct RecordKey {
        std::string_view log;
        size_t line = 0;
        std::string_view record;
    };
    struct RecordHash {
        RecordHash() noexcept : ignoreCase(false) {}
        explicit RecordHash(bool ignore) noexcept : ignoreCase(ignore) {}
        bool ignoreCase;
        size_t operator()(const RecordKey& key) const;
    };
    struct RecordEqual {
        RecordEqual() noexcept : ignoreCase(false) {}
        explicit RecordEqual(bool ignore) noexcept : ignoreCase(ignore) {}
        bool ignoreCase;
        bool operator()(const RecordKey& a, const RecordKey& b) const;
    };
    struct ChangeKey {
        std::string_view host;
        std::string_view change;
        bool operator==(const ChangeKey&) const = default;
    };
    struct ChangeHash {
        size_t operator()(const ChangeKey& key) const;
    };
    struct RecordState {
        size_t firstRow = kNone;
        std::vector<size_t> live; // rows of its live Changes, oldest first
        size_t passedRow = kNone; // the last passed or left NIL row
        size_t decidedRow = kNone; // the last row that decided it
    };
    struct ChangeState {
        size_t begunRow = kNone;
        size_t finishedRow = kNone; // the finished row that ended it
        bool ended = false;
    };

    void Take(const Row& row);
    std::string_view Keep(std::string text);
    std::optional<Decision> DecisionOf(const RecordState& record) const;

    std::vector<std::unique_ptr<std::string>> files_; // the bytes loaded, each kept whole
    std::vector<std::unique_ptr<std::string>> texts_; // fields decoded or applied
    std::vector<Row> rows_;
    std::unordered_map<RecordKey, RecordState, RecordHash, RecordEqual> records_;
    std::unordered_map<ChangeKey, size_t, ChangeHash> changeIndex_;
    std::vector<ChangeState> changes_; // in the journal's order
    // Each instance's last shown row, by host and instance id.
    std::unordered_map<ChangeKey, size_t, ChangeHash> shownBy_;
    size_t shownRows_ = 0;
    bool namesIgnoreCase_ = false;
};

} // namespace review
