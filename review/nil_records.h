#pragma once

#include "platform/file_snapshot.h"
#include "review/journal.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Every NIL record of a folder at a glance: the records the walk stops at,
// found by one pass over the logs, each with the state the journal gives
// it, and the journal followed as it grows (also by other instances on the
// same folder), reading only the rows added since the last look.
//
// The records' texts lie in one block; a record itself is a few numbers
// (where its text and fields are, its log and line, its state), so a
// folder of tens of thousands of records costs little beyond the texts.
namespace review {

enum class RecordState : std::uint8_t { Open, Changed, Passed, LeftNil };

// Where a record's line begins in its log, and the log as the pass read it:
// while the log is still that file, unchanged, a reader can be set at the
// line (platform::TextFileReader::SeekToLine) without reading the lines
// before it.
struct RecordOffset {
    std::uint64_t offset = 0; // of the line's first byte
    std::uint64_t log = 0;    // StampKey of the log read; 0: none
};

// A file's stamp in eight bytes: its device, inode, size and time of the
// last write mixed, so that a stamp differing in any of them gives another
// key but with a chance of 2^-64; 0 for a file that does not exist, and
// never for one that does.
std::uint64_t StampKey(const platform::FileStamp& stamp);

// The columns of the records, in the table's order.
enum class RecordColumn : int { Log, Line, Time, OwnCall, WorkedCall, Band, Mode, State };
inline constexpr int kRecordColumnCount = 8;

class NilRecords {
public:
    static constexpr size_t kNone = size_t(-1);

    // Reads the logs among `entries` (the folder window's file list, in its
    // order; entries that name no log are passed over) and the folder's
    // journal. A log that cannot be read is left out and named in
    // Unreadable(); a journal that cannot be read or is not a journal leaves
    // every record open and is told by JournalProblem().
    void Read(const std::string& folder, const std::vector<std::string>& entries);

    const std::string& Folder() const { return folder_; }
    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

    // Record i, 0 <= i < size(), in the walk's order.
    std::string_view Log(size_t i) const { return entries_[records_[i].entry]; }
    // Its entry's index in the file list it was read from.
    int Entry(size_t i) const { return int(records_[i].entry); }
    size_t Line(size_t i) const { return records_[i].line; }
    // Where its line begins in its log as read.
    RecordOffset OffsetOf(size_t i) const;
    // The record as the top line shows it (upper-cased).
    std::string_view Text(size_t i) const;
    // The text of a column; State gives StateText.
    std::string Column(size_t i, RecordColumn column) const;
    std::string_view WorkedCall(size_t i) const { return Field(i, kWorked); }
    std::string_view OwnCall(size_t i) const { return Field(i, kOwn); }
    RecordState State(size_t i) const { return RecordState(records_[i].state); }
    // The journal's decision; none while the record is open. Looked up in
    // the journal's book: the table itself keeps only the state, the code
    // and who decided.
    std::optional<Decision> DecisionOf(size_t i) const;
    // "open" (or, for an open record another instance shows, "being looked
    // at by OP on HOST"), or the decision as DescribeDecision words it, with
    // "; note: TEXT" after it when the decision has a note.
    std::string StateText(size_t i) const;
    // The instance other than this one that shows record i now; none.
    std::optional<Viewer> ViewerOf(size_t i) const;

    size_t OpenCount() const { return open_; }
    // The record of `log` (file name, letter case ignored) at `line`; kNone.
    size_t Find(std::string_view log, size_t line) const;

    // Logs that could not be read, with the error's text.
    const std::vector<std::pair<std::string, std::string>>& Unreadable() const { return unreadable_; }
    // Empty, or why the journal gives no decisions.
    const std::string& JournalProblem() const { return journalProblem_; }

    // Takes the journal's rows added since the last look (the whole journal
    // again when it has been replaced by a shorter file) and gives the
    // records whose state changed. Raises nothing: a journal that cannot be
    // read now is tried again at the next call.
    std::vector<size_t> FollowJournal();
    // Bytes of the journal taken so far.
    std::uint64_t JournalBytesRead() const { return journalRead_; }

    // The records whose log name, own call, worked call or state holds
    // `filter` (ASCII letters ignoring case, blanks at its ends left out),
    // in the walk's order; every record for an empty filter.
    std::vector<std::uint32_t> Select(std::string_view filter) const;
    // Orders `rows` by a column; rows equal in it keep the walk's order.
    void Sort(std::vector<std::uint32_t>& rows, RecordColumn column, bool descending) const;

    // What the table costs beyond the records' texts, in bytes.
    size_t BytesBeyondTexts() const;

    // Test seam: false keeps the pass to its sixteen-byte steps, as on a
    // processor without AVX2; true (the default) takes wider ones where the
    // processor has them.
    static void UseWideSteps(bool wide);

private:
    struct Span {
        std::uint16_t at = 0;
        std::uint16_t size = 0;
    };
    enum FieldIndex { kFrequency, kMode, kDate, kTime, kOwn, kWorked, kFieldCount };
    struct Record {
        std::uint32_t text = 0; // where its text begins in texts_
        std::uint32_t size = 0;
        std::uint32_t entry = 0; // in entries_
        std::uint32_t line = 0;
        // The line's offset in its log, in halves: a 64-bit member would
        // pad the record to a multiple of eight bytes.
        std::uint32_t offsetLow = 0;
        std::uint32_t offsetHigh = 0;
        std::uint8_t state = 0;
        std::uint8_t code = 0; // in codes_, for a Change
        std::uint16_t by = 0;  // in operators_
        Span fields[kFieldCount];
    };

    void ReadLog(const std::string& path, std::uint32_t entry, std::vector<char>& buffer);
    void AddRecord(std::string_view line, std::uint32_t entry, std::uint32_t number, std::uint64_t offset);
    std::string_view Field(size_t i, FieldIndex field) const;
    // Sets the record's state from the book; true when it changed.
    bool Judge(size_t i);
    static size_t IndexIn(std::vector<std::string>& names, std::string_view name, size_t most);
    // What a look at the journal took into the book: nothing new, a book
    // read anew (every record to be judged again), or rows appended from
    // `rowsBefore` on.
    struct JournalTaken {
        enum What { kNothing, kAll, kRowsFrom } what = kNothing;
        size_t rowsBefore = 0;
    };
    void ForgetJournal();
    // Reads the journal's rows added since the last look into the book.
    // Touches the book and what is kept of the journal, never the records.
    JournalTaken TakeJournal();
    // Judges the records that what was taken may have changed; gives them.
    std::vector<size_t> JudgeTaken(const JournalTaken& taken);

    std::string folder_;
    std::vector<std::string> entries_;
    std::vector<std::uint32_t> logEntries_; // indices of entries_ that were read, for Find
    // The StampKey of each log read, beside logEntries_ (0 for an
    // unreadable one: it has no records).
    std::vector<std::uint64_t> logStamps_;
    std::string texts_;
    std::vector<Record> records_;
    // The codes and operators' names the decisions name, each once.
    std::vector<std::string> codes_;
    std::vector<std::string> operators_;
    size_t open_ = 0;
    std::vector<std::pair<std::string, std::string>> unreadable_;

    JournalBook book_;
    std::string journalProblem_;
    std::uint64_t journalRead_ = 0; // bytes of the journal file taken
    // The record each instance's last shown row followed here named, by
    // host and instance id; kNone for none.
    std::unordered_map<std::string, size_t> lastShown_;
    bool journalOurs_ = true;
};

// The band of a Cabrillo frequency field: "80m" for 3510, "2m" for 144;
// the field itself when it names no band this knows.
std::string BandOf(std::string_view frequency);

} // namespace review
