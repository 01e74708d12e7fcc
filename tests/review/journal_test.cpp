// The journal file on real folders: rows read back field for field, the
// formula guard, damaged rows, appends from several processes at once, and
// the book of decisions built from the rows.

#include "review/journal.h"

#include "platform/code_page_1250.h"
#include "platform/io_error.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/stat.h>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using review::JournalRow;
using testing_support::ReadBytes;
using testing_support::TempFolder;

JournalRow ChangeRow(std::string before, std::string after)
{
    JournalRow row;
    row.time = "2024-08-03T15:08:00Z";
    row.operatorName = "alice";
    row.host = "desk1";
    row.event = "change";
    row.change = "c-1";
    row.log = "q1aa.cbr";
    row.line = 66;
    row.record = "QSO:  7070 PH 2024-08-03 1508 Q1AA 59 044 Q6FF 59 043 ###  NIL_";
    row.correspondent = "q6ff.log";
    row.changedLine = 64;
    row.before = std::move(before);
    row.after = std::move(after);
    row.code = "CALL";
    row.missed = "missed/q1ab.err";
    row.missedOutcome = "entry removed";
    row.result = "done";
    return row;
}

// The fields of a CSV text as a spreadsheet reads them: RFC 4180 quoting,
// nothing taken off.
std::vector<std::vector<std::string>> RawCsv(std::string_view text)
{
    // Starting with one row that holds one empty field keeps rows.back().back() valid from the
    // first character on, so no branch below has to test for an empty table.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one: "a""b" reads as a"b. The extra step of
            // i skips the second quote, which would otherwise be taken for the closing one.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                rows.back().back() += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                rows.back().back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // A comma counts as a separator only outside quotes. The new field is added at once,
            // so a trailing comma still gives an empty last field.
            rows.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Only CR LF outside quotes ends a row; a CR or LF by itself is kept as text of the
            // field. The LF is skipped here, and the new row starts with one empty field.
            ++i;
            rows.emplace_back(1);
        } else {
            rows.back().back() += c;
        }
    }
    // The CR LF after the last row has already opened another one. It is dropped when it holds
    // nothing but one empty field, so "a,b\r\n" gives one row, not two, and an empty text gives
    // none.
    if (rows.back().size() == 1 && rows.back()[0].empty())
        rows.pop_back();
    return rows;
}

// Checks the shape of the bytes: each lead byte must be followed by as many continuation bytes as
// it announces. This is enough to tell converted text from raw Windows-1250 letters.
bool IsUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the length: 0xC5 shifted right by 5 is 6, so two
        // bytes. A raw 0xA3 matches none of the patterns, gets 0 and fails below.
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // A sequence cut off by the end of the text fails here, before the loop below could read
        // past the end.
        if (n == 0 || i + n > text.size())
            return false;
        // Every byte after the lead must have the form 10xxxxxx; the mask 0xC0 keeps just those
        // two top bits.
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// One line put into the "before" field: the bytes handed to the journal, and the text a plain CSV
// reader finds in the file for them.
struct LineCase {
    const char* label;
    std::string line;
    std::string inFile; // how the field reads in a spreadsheet
};

// Lines as entrants' files give them, each written as the "line before"
// field, read back by the journal's reader byte for byte and shown in the
// file as a spreadsheet would read it.
const LineCase kLineCases[] = {
    {"quotes and commas", "QSO: \"Q1AA\", 599", "QSO: \"Q1AA\", 599"},
    {"LF inside a line", "QSO: one\ntwo", "QSO: one\ntwo"},
    {"CR inside a line", "QSO: one\rtwo", "QSO: one\rtwo"},
    {"CR LF inside a line", "QSO: one\r\ntwo", "QSO: one\r\ntwo"},
    {"Central European letters", "QSO: \xA3\xF3\x64\xBF \x8A\x9A", "QSO: \xC5\x81\xC3\xB3\x64\xC5\xBC \xC5\xA0\xC5\xA1"},
    {"undefined bytes", "QSO: \x81\x83\x88\x90\x98", "QSO: \\x81\\x83\\x88\\x90\\x98"},
    {"a backslash that reads as an escape", "QSO: \\x41 \\", "QSO: \\x5Cx41 \\"},
    {"formula =", "=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
    {"formula +", "+1", "'+1"},
    {"formula -", "-2+3", "'-2+3"},
    {"formula @", "@SUM(A1)", "'@SUM(A1)"},
    {"leading tab", "\t=1", "'\t=1"},
    {"leading CR", "\r=1", "'\r=1"},
    {"leading apostrophe", "'quoted", "''quoted"},
    {"empty", "", ""},
};

// Reads the same file in two ways. The journal's own reader must undo every guard and escape,
// while RawCsv, which undoes only the quoting, must still see them.
TEST(JournalFile, LinesComeBackByteForByteAndReadSafelyInASpreadsheet)
{
    TempFolder folder;
    for (const LineCase& c : kLineCases)
        review::AppendJournalRow(folder.path(), ChangeRow(c.line, "QSO: after"));

    const review::ParsedJournal parsed = review::ReadJournal(folder.path());
    // The rows are indexed further down, so both this check and the one on the number of rows end
    // the test on failure instead of letting it read past the end.
    ASSERT_TRUE(parsed.ours);
    EXPECT_TRUE(parsed.damagedLines.empty());
    ASSERT_EQ(parsed.rows.size(), std::size(kLineCases));

    // Looks at the stored bytes. Lines in Windows-1250, even those with bytes that code page
    // leaves undefined, must have become valid UTF-8 in the file.
    const std::string bytes = ReadBytes(folder / "quellnor-journal.csv");
    EXPECT_TRUE(IsUtf8(bytes));
    const auto raw = RawCsv(bytes);
    // One row more than the cases, for the header. Case i is therefore parsed.rows[i] but raw[i +
    // 1].
    ASSERT_EQ(raw.size(), std::size(kLineCases) + 1);
    EXPECT_EQ(raw[0][0], "time");
    EXPECT_EQ(raw[0].size(), 17u); // the last one the note
    for (size_t i = 0; i < std::size(kLineCases); ++i) {
        SCOPED_TRACE(kLineCases[i].label);
        EXPECT_EQ(parsed.rows[i], ChangeRow(kLineCases[i].line, "QSO: after"));
        ASSERT_EQ(raw[i + 1].size(), 17u);
        // Column 10, counted from 0, is the line before. The columns ahead of it are time,
        // operator, host, event, change, log, line, record, correspondent and changed line.
        EXPECT_EQ(raw[i + 1][10], kLineCases[i].inFile);
    }
}

TEST(JournalFile, EveryFieldComesBack)
{
    // Each text field in turn holds the hard bytes; numbers at their widest.
    TempFolder folder;
    // Holds a quote, a comma, a CR LF, a byte undefined in Windows-1250, a letter above 0x7F and
    // an apostrophe, so that quoting, escaping and conversion all have work to do in one field.
    const std::string hard = "=\"a,b\"\r\n\x81\xB9'";
    std::vector<JournalRow> rows;
    for (int field = 0; field < 14; ++field) {
        JournalRow row = ChangeRow("b", "a");
        // The event is not in the list, because a row whose event is unknown counts as damaged and
        // would not come back. Time stands in it twice, as the first and the last entry, which
        // makes up the 14 the loop counts to.
        std::string* texts[] = {&row.time,   &row.operatorName, &row.host,   &row.change, &row.log,
                                &row.record, &row.correspondent, &row.before, &row.after,  &row.code,
                                &row.missed, &row.missedOutcome, &row.result, &row.time};
        *texts[field] += hard;
        // Too large for 32 bits, so a reader that narrows line numbers would return another value.
        row.line = 999999999999;
        rows.push_back(row);
        review::AppendJournalRow(folder.path(), row);
    }
    const review::ParsedJournal parsed = review::ReadJournal(folder.path());
    EXPECT_EQ(parsed.rows, rows);
    EXPECT_EQ(parsed.rowLines.front(), 2u);
    EXPECT_TRUE(parsed.damagedLines.empty());
}

TEST(JournalFile, DamagedRowsAreNamedByLineAndPassedOver)
{
    TempFolder folder;
    review::AppendJournalRow(folder.path(), ChangeRow("one", "1"));
    const std::string good = ReadBytes(folder / "quellnor-journal.csv");
    // The line break inside the "before" field makes this one row cover two lines of the file,
    // which shifts the numbers of everything after it.
    const std::string row = review::FormatJournalRow(ChangeRow("two\nlines", "2"));
    // Half a row without its closing CR LF, as an append that was cut off leaves it.
    const std::string torn = row.substr(0, row.size() / 2);
    std::string bad = review::FormatJournalRow(ChangeRow("x", "y"));
    // The first "change" in the formatted row is the event, since the time, operator and host
    // ahead of it do not contain the word. Only the event is spoiled; the number of fields stays
    // right.
    bad.replace(bad.find("change"), 6, "chnage");
    // line 1 header, 2 row one, 3 too few fields, 4 unknown event, 5-6 a
    // good row over two lines, 7 a row with no number, 8 torn at the end
    folder.Write("quellnor-journal.csv",
                 good + "a,b,c\r\n" + bad + row + "2024,alice,desk1,passed,,q1aa.cbr,six,r,,,,,,,,\r\n" + torn);
    const review::ParsedJournal parsed = review::ReadJournal(folder.path());
    EXPECT_TRUE(parsed.ours);
    EXPECT_EQ(parsed.damagedLines, (std::vector<size_t>{3, 4, 7, 8}));
    ASSERT_EQ(parsed.rows.size(), 2u);
    EXPECT_EQ(parsed.rows[1].before, "two\nlines");
    EXPECT_EQ(parsed.rowLines, (std::vector<size_t>{2, 5}));

    // The next row begins on a line of its own; the torn one stays as it was.
    review::AppendJournalRow(folder.path(), ChangeRow("three", "3"));
    const review::ParsedJournal after = review::ReadJournal(folder.path());
    ASSERT_EQ(after.rows.size(), 3u);
    EXPECT_EQ(after.rows[2].before, "three");
    // Still four: the torn row counts as one damaged row of its own and has not swallowed the row
    // appended after it.
    EXPECT_EQ(after.damagedLines.size(), 4u);
}

TEST(JournalFile, AFileThatIsNotAJournalIsNotOurs)
{
    for (const char* text : {"name,value\r\nx,1\r\n", "\"time,operator\r\n", "PK\x03\x04"}) {
        EXPECT_FALSE(review::ParseJournal(text).ours) << text;
    }
    // An empty text and a header without rows both count as ours: a journal in which nothing has
    // been recorded yet.
    EXPECT_TRUE(review::ParseJournal("").ours);
    EXPECT_TRUE(review::ParseJournal(review::JournalHeader()).ours);
}

TEST(JournalFile, AReadOnlyJournalIsRefusedAndKept)
{
    TempFolder folder;
    review::AppendJournalRow(folder.path(), ChangeRow("one", "1"));
    const std::string before = ReadBytes(folder / "quellnor-journal.csv");
    ASSERT_EQ(::chmod((folder / "quellnor-journal.csv").c_str(), 0444), 0);
    try {
        review::AppendJournalRow(folder.path(), ChangeRow("two", "2"));
        // Reached only when the append returns without throwing; without it the test would pass
        // although nothing was refused.
        ADD_FAILURE() << "a read-only journal was written";
    } catch (const platform::IoError& e) {
        // what() returns a char pointer, so the text has to be compared with STREQ; EXPECT_EQ
        // would compare the two addresses.
        EXPECT_STREQ(e.what(), "File access denied");
    }
    EXPECT_EQ(ReadBytes(folder / "quellnor-journal.csv"), before);
}

namespace {

// Appends the row, again while the journal stays in use by the other
// writers: four writers flushing a thousand rows on a loaded machine can
// hold the lock from one of them past the wait's patience, and a row given
// up on is not written, so trying it again keeps each writer's order.
void AppendOnceFree(std::string_view folder, const JournalRow& row)
{
    // Up to 30 attempts. Only a lock violation is worth another one; any other error, and the
    // thirtieth lock violation, is thrown on to the caller unchanged.
    for (int attempt = 1;; ++attempt) {
        try {
            review::AppendJournalRow(folder, row);
            return;
        } catch (const platform::IoError& e) {
            if (e.code() != platform::kLockViolation || attempt == 30)
                throw;
        }
    }
}

} // namespace

TEST(JournalFile, ProcessesAppendingAtOnceWriteWholeRows)
{
    TempFolder folder;
    constexpr int kWriters = 4;
    constexpr int kRows = 250;
    // Rows longer than a pipe's or a page's atomic size.
    const auto rowOf = [](int writer, int n) {
        // Each writer fills its rows with its own letter, and the length grows with n from 3000 to
        // 3249. Bytes of two writers mixed in one row, or a piece missing, then show up when whole
        // rows are compared.
        JournalRow row = ChangeRow(std::string(3000 + n, char('a' + writer)), "line\n" + std::to_string(n));
        // Writer and row number, such as "2-17" for row 17 of writer 2. The check at the end finds
        // the writer by the first character, so the number of writers must stay below eleven.
        row.change = std::to_string(writer) + "-" + std::to_string(n);
        return row;
    };
#if defined(_WIN32)
    // Windows locks belong to a handle: writers in threads, each opening
    // the file for itself, contend as processes do.
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            // An exception leaving a thread's function would end the whole test program, so
            // failures are counted and checked after the joins.
            try {
                for (int n = 0; n < kRows; ++n)
                    AppendOnceFree(folder.path(), rowOf(w, n));
            } catch (...) {
                ++failed;
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(failed, 0);
#else
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        // Empties the stdio buffers before the fork, so the child does not start with a copy of
        // output still waiting to be written.
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            int code = 0;
            try {
                for (int n = 0; n < kRows; ++n)
                    AppendOnceFree(folder.path(), rowOf(w, n));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "writer %d: %s\n", w, e.what());
                code = 1;
            } catch (...) {
                code = 1;
            }
            // Ends the child on the spot. Returning would run the rest of the test a second time,
            // and an ordinary exit would run exit handlers; this way no destructor runs on the
            // child's copy of the folder object either.
            std::_Exit(code);
        }
        children.push_back(pid);
    }
    // All the writers must have ended before the journal is read. The exit status has a meaning
    // only for a child that ended by itself, hence WIFEXITED is asked first.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
#endif
    const review::ParsedJournal parsed = review::ReadJournal(folder.path());
    EXPECT_TRUE(parsed.ours);
    EXPECT_TRUE(parsed.damagedLines.empty());
    ASSERT_EQ(parsed.rows.size(), size_t(kWriters * kRows));
    // For each writer, the number of the row expected next. Together with the total of 1000 rows,
    // this finds a row that is lost, doubled or out of its writer's order.
    std::vector<int> next(kWriters, 0);
    for (const JournalRow& row : parsed.rows) {
        const int w = row.change[0] - '0';
        // The writer's number comes from the file, so its range is checked before it is used as an
        // index.
        ASSERT_GE(w, 0);
        ASSERT_LT(w, kWriters);
        EXPECT_EQ(row, rowOf(w, next[size_t(w)])); // each writer's rows in its order
        ++next[size_t(w)];
    }
    // One header only.
    EXPECT_EQ(ReadBytes(folder / "quellnor-journal.csv").rfind("time,operator"), 0u);
}

// --- The book ---------------------------------------------------------------

JournalRow Row(std::string event, std::string change, std::string result, std::string code = "CALL",
               size_t line = 66)
{
    JournalRow row = ChangeRow("before", "after");
    row.event = std::move(event);
    row.change = std::move(change);
    row.result = std::move(result);
    row.code = std::move(code);
    row.line = line;
    row.time = "2024-08-03T15:0" + std::to_string(line % 10) + ":00Z";
    // A passed row belongs to no Change, so it names no change id, correspondent or changed line.
    if (row.event == "passed") {
        row.change.clear();
        row.correspondent.clear();
        row.changedLine = 0;
    }
    return row;
}

struct BookCase {
    const char* label;
    std::vector<JournalRow> rows;
    std::string decision; // of record 66: "" when open
    // How many Changes the book still holds as begun without an end.
    size_t openChanges;
};

// The rules the cases fix: a begun row opens a Change, and a later row with the same id closes it.
// Only "done" decides the record; a failure or "left as it was" does not. An undo takes back the
// Change with its id: with b undone, the older a decides again, but an earlier pass does not
// return.
const BookCase kBookCases[] = {
    {"nothing", {}, "", 0},
    {"begun only: cut short", {Row("change", "a", "begun")}, "", 1},
    {"changed", {Row("change", "a", "begun"), Row("change", "a", "done")}, "changed to CALL by alice on 2024-08-03 15:06 UTC", 0},
    {"failed", {Row("change", "a", "begun"), Row("change", "a", "File not found")}, "", 0},
    {"passed", {Row("passed", "", "")}, "passed by alice on 2024-08-03 15:06 UTC", 0},
    {"changed then undone", {Row("change", "a", "begun"), Row("change", "a", "done"), Row("undo", "a", "done")}, "", 0},
    {"passed, changed, undone: open again",
     {Row("passed", "", ""), Row("change", "a", "begun"), Row("change", "a", "done"), Row("undo", "a", "done")}, "", 0},
    {"two Changes, the newer undone",
     {Row("change", "a", "begun"), Row("change", "a", "done"), Row("change", "b", "begun"),
      Row("change", "b", "done", "TIME"), Row("undo", "b", "done")},
     "changed to CALL by alice on 2024-08-03 15:06 UTC", 0},
    {"finished with Yes", {Row("change", "a", "begun"), Row("finished", "a", "done")}, "changed to CALL by alice on 2024-08-03 15:06 UTC", 0},
    {"left with No", {Row("change", "a", "begun"), Row("finished", "a", "left as it was")}, "", 0},
    {"another record", {Row("change", "a", "begun", "CALL", 67), Row("change", "a", "done", "CALL", 67)}, "", 0},
};

// Each case in a book that tells the logs' names apart by letter case (a
// POSIX folder) and in one that does not (a Windows folder).
TEST(JournalBook, DecidesRecordsAsTheRowsSay)
{
    for (const BookCase& c : kBookCases) {
        for (const bool ignoreCase : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (ignoreCase ? ", names ignoring case" : ", exact names"));
            review::JournalBook book;
            book.SetNamesIgnoreCase(ignoreCase);
            // Rows go in one at a time in file order, as the outcome depends on which of them
            // comes later.
            for (const JournalRow& row : c.rows)
                book.Apply(row);
            const JournalRow key = ChangeRow("", "");
            const std::optional<review::Decision> d = book.Find("q1aa.cbr", 66, key.record);
            // An open record gives no decision, which is turned into the empty string the table
            // uses for it.
            EXPECT_EQ(d ? review::DescribeDecision(*d) : "", c.decision);
            const std::optional<review::Decision> twin = book.Find("Q1AA.CBR", 66, key.record);
            EXPECT_EQ(twin ? review::DescribeDecision(*twin) : "", ignoreCase ? c.decision : "");
            // The record's text is part of the key and is compared exactly. One added space is
            // another record, even with the same log and line.
            EXPECT_FALSE(book.Find("q1aa.cbr", 66, key.record + " "));
            EXPECT_EQ(book.OpenChanges().size(), c.openChanges);
        }
    }
}

// A Change cut short on one machine of a shared folder, finished or left on
// another: its finished row ends it; one whose finishing failed stays open.
TEST(JournalBook, AChangeFinishedOnAnotherHostIsNoLongerOpen)
{
    for (const std::string result : {"done", "left as it was", "File access denied"}) {
        SCOPED_TRACE(result);
        review::JournalBook book;
        JournalRow begun = Row("change", "a", "begun");
        begun.host = "desk1";
        // The id "a" alone ties this row to the begun one; the hosts differ on purpose.
        JournalRow finished = Row("finished", "a", result);
        finished.host = "desk2";
        book.Apply(begun);
        ASSERT_EQ(book.OpenChanges().size(), 1u);
        book.Apply(finished);
        // Only a finished row that failed leaves the Change open, to be asked about again. A
        // failure in the Change's own end row closes it, as the "failed" case of the table above
        // shows.
        EXPECT_EQ(book.OpenChanges().size(), result == "File access denied" ? 1u : 0u);
    }
}

TEST(JournalBook, ChangedLinesFollowTheLiveChanges)
{
    for (const bool ignoreCase : {false, true}) {
        SCOPED_TRACE(ignoreCase ? "names ignoring case" : "exact names");
        review::JournalBook book;
        book.SetNamesIgnoreCase(ignoreCase);
        // A "done" row is enough for the book to count a Change as live; no begun row comes before
        // it here. This one keeps ChangeRow's changed line, 64.
        JournalRow a = Row("change", "a", "done");
        JournalRow b = Row("change", "b", "done");
        b.changedLine = 70;
        book.Apply(a);
        book.Apply(b);
        const std::string record = a.record;
        EXPECT_EQ(book.ChangedLines("q1aa.cbr", 66, record, "q6ff.log"), (std::vector<size_t>{64, 70}));
        EXPECT_EQ(book.ChangedLines("q1aa.cbr", 66, record, "Q6FF.LOG"),
                  ignoreCase ? (std::vector<size_t>{64, 70}) : std::vector<size_t>{});
        book.Apply(Row("undo", "a", "done"));
        EXPECT_EQ(book.ChangedLines("q1aa.cbr", 66, record, "q6ff.log"), (std::vector<size_t>{70}));
        EXPECT_TRUE(book.ChangedLines("q1aa.cbr", 66, record, "q2bb.cbr").empty());
    }
}

} // namespace

// Who shows a record now, from the shown rows: the newest of another
// instance, until a decision on the record, that instance's next shown row
// or the hours pass.
TEST(ShownRows, TellAnotherInstanceShowingARecordUntilItIsGone)
{
    const long long now = *review::JournalSeconds("2024-08-05T12:00:00Z");
    // Fixes the unit and the zone: seconds since 1970 in UTC. 19940 days of 86400 seconds and 12
    // hours make 1722859200.
    EXPECT_EQ(now, 1722859200);
    EXPECT_FALSE(review::JournalSeconds("2024-08-05 12:00 UTC"));
    const auto row = [](const char* event, const char* host, const char* instance, const char* time, size_t line) {
        JournalRow r;
        r.time = time;
        r.operatorName = std::string("op-") + host;
        r.host = host;
        r.event = event;
        r.change = instance;
        r.log = "q1aa.cbr";
        r.line = line;
        r.record = "QSO: " + std::to_string(line);
        r.result = std::string(event) == "change" ? "done" : "";
        return r;
    };
    const char* recent = "2024-08-05T11:30:00Z";
    // 4 hours and 1 second before now, so the case lies just beyond the limit.
    const char* old = "2024-08-05T07:59:59Z"; // past four hours
    struct Case {
        const char* label;
        std::vector<JournalRow> rows;
        const char* viewer; // the host told for line 3; null: none
    } cases[] = {
        {"another host", {row("shown", "desk2", "7", recent, 3)}, "desk2"},
        {"another process of this host", {row("shown", "desk1", "8", recent, 3)}, "desk1"},
        {"this instance", {row("shown", "desk1", "7", recent, 3)}, nullptr},
        {"older than four hours", {row("shown", "desk2", "7", old, 3)}, nullptr},
        {"a time of another form", {row("shown", "desk2", "7", "yesterday", 3)}, nullptr},
        {"passed after it", {row("shown", "desk2", "7", recent, 3), row("passed", "desk2", "", recent, 3)}, nullptr},
        {"left NIL after it", {row("shown", "desk2", "7", recent, 3), row("left NIL", "desk3", "", recent, 3)}, nullptr},
        {"changed after it", {row("shown", "desk2", "7", recent, 3), row("change", "desk2", "c1", recent, 3)}, nullptr},
        {"passed before it", {row("passed", "desk2", "", recent, 3), row("shown", "desk2", "7", recent, 3)}, "desk2"},
        {"moved on to another record", {row("shown", "desk2", "7", recent, 3), row("shown", "desk2", "7", recent, 4)},
         nullptr},
        {"another record", {row("shown", "desk2", "7", recent, 4)}, nullptr},
        {"two others, the newest told",
         {row("shown", "desk2", "7", recent, 3), row("shown", "desk3", "9", recent, 3)},
         "desk3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        review::JournalBook book;
        for (const JournalRow& r : c.rows)
            book.Apply(r);
        // Asks as instance 7 on desk1. Host and instance id must both match for a row to be one's
        // own: 7 on desk2 and 8 on desk1 are each somebody else. Where two others show the record
        // with equal times, the later row is the one told.
        const std::optional<review::Viewer> viewer = book.ShownElsewhere("q1aa.cbr", 3, "QSO: 3", "desk1", "7", now);
        // Stops the test when a viewer is missing or unexpected, so c.viewer is not null wherever
        // a viewer is compared below.
        ASSERT_EQ(viewer.has_value(), c.viewer != nullptr);
        if (viewer) {
            EXPECT_EQ(viewer->host, c.viewer);
            EXPECT_EQ(review::DescribeViewer(*viewer), "being looked at by op-" + std::string(c.viewer) + " on "
                                                           + c.viewer);
        }
        // A shown row decides nothing.
        EXPECT_EQ(book.Find("q1aa.cbr", 3, "QSO: 3").has_value(),
                  std::any_of(c.rows.begin(), c.rows.end(), [](const JournalRow& r) {
                      return r.line == 3 && r.event != "shown";
                  }));
    }
    // Shown rows read back from the file as written.
    TempFolder folder;
    // A shown row leaves the correspondent, the lines before and after and the result empty; the
    // reader must still accept it as whole.
    review::AppendJournalRow(folder.path(), row("shown", "desk2", "7", recent, 3));
    const review::ParsedJournal parsed = review::ReadJournal(folder.path());
    EXPECT_TRUE(parsed.damagedLines.empty());
    ASSERT_EQ(parsed.rows.size(), 1u);
    EXPECT_EQ(parsed.rows[0], row("shown", "desk2", "7", recent, 3));
}
