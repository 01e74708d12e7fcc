// The review report on the sample contest: a scripted review of a copy of
// examples/ through the journaled review, then the report's tables, from
// the engine and from the quellnor-report command.

#include "review/journaled_review.h"
#include "review/review_report.h"

#include "review/log_line.h"
#include "support/headless_surfaces.h"
#include "support/review_plan.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// The status stays -1 when the pipe does not open or the command ends without an exit code. No
// test expects -1, so either case fails the test that ran it.
struct Ran {
    int status = -1;
    std::string out;
};

// Runs the command with `args`; stdout and stderr together.
Ran RunReport(const std::string& args)
{
    Ran ran;
#if defined(_WIN32)
    // The command line goes through cmd.exe, which takes "/" for a switch.
    std::string command = QUELLNOR_REPORT_COMMAND;
    // Only the program's own path is rewritten. The folder inside `args` keeps its slashes, so
    // messages that repeat it still match the expected text.
    std::replace(command.begin(), command.end(), '/', '\\');
    // Binary mode keeps the "\r\n" of the CSV. Text mode would turn it into "\n", and the
    // comparisons with the engine's CSV would fail.
    FILE* pipe = ::_popen(("\"" + command + "\" " + args + " 2>&1").c_str(), "rb");
#else
    // The shell splits `args` at spaces, which lets a caller pass options and folder in one
    // string. A folder path must therefore hold no space or shell character.
    FILE* pipe = ::popen((std::string(QUELLNOR_REPORT_COMMAND) + " " + args + " 2>&1").c_str(), "r");
#endif
    if (!pipe)
        return ran;
    std::array<char, 4096> buffer {};
    size_t got = 0;
    // Appending by length keeps NUL bytes, which the control-byte test has to be able to find.
    // Reading to the end before closing also keeps the command from blocking on a full pipe or
    // losing its reader.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        ran.out.append(buffer.data(), got);
#if defined(_WIN32)
    ran.status = ::_pclose(pipe);
#else
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not the exit code: the code has to be taken out with WEXITSTATUS
    // before it can be compared with 0, 1 or 2. A command ended by a signal has none and gives -1.
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return ran;
}

// Cuts the table out of the report, from its heading to the blank line before "Changed records".
// The last row keeps its "\n", because the search matches the second of the two line ends. Without
// a heading, substr throws and the test fails.
std::string Table(const std::string& report)
{
    const size_t from = report.find("log ");
    const size_t to = report.find("\nChanged records");
    return report.substr(from, to - from);
}

// Each test gets its own copy of the sample contest, since a review writes its journal into the
// folder. A test either calls ReviewAll first or reports on the untouched copy, then compares what
// the engine and the command say of that folder.
class SampleContestReport : public testing::Test {
protected:
    void SetUp() override
    {
        fs::copy(QUELLNOR_EXAMPLES_DIR, folder, fs::copy_options::recursive);
        plan = testing_support::ReadReviewPlan(folder + "/review.txt");
        // A fatal failure in SetUp keeps the test body from running. The tests rely on 12 steps:
        // the table's total, the "12 of 12 open" line and the 13 CSV rows all follow from it.
        ASSERT_EQ(plan.size(), 12u);
        view.ShowFolder(folder);
    }

    // The review of review.txt: each match changed, each record without one
    // left by Next NIL_.
    void ReviewAll()
    {
        // Start comes first: the loop expects the plan's first record on the top line before
        // anything has been pressed.
        review.Start(state, view.view);
        for (const testing_support::ReviewStep& s : plan) {
            // The plan and the walk must stay in step. A mismatch ends the loop, as later steps
            // would be decided on the wrong record.
            ASSERT_EQ(view.topLine.Text(), review::UpperCase(s.record)) << "step " << s.number;
            if (s.select > 0) {
                // `select` counts lines from 1 and the list counts from 0, so select 1 is index 0.
                // A select of 0 means that the plan has no match for the record.
                view.logList.SetSelectedIndex(s.select - 1);
                // The choice's entries are taken to stand in the order of kReviewCodes. A code
                // missing from that array would leave the earlier choice in place.
                for (int i = 0; i < int(review::kReviewCodes.size()); ++i)
                    if (review::kReviewCodes[size_t(i)] == s.code)
                        view.codeChoice.SetSelectedIndex(i);
                // Change works on the line and the code selected in the view, so both have to be
                // set before it.
                review.Change(state, view.view);
            }
            // This runs after a change too, to reach the next record. Without a change before it,
            // the record counts as passed.
            review.NextNil(state, view.view);
        }
        // One message in the whole review means that no step raised a warning on the way. The
        // check is fatal because the next line reads the first message.
        ASSERT_EQ(view.messages.shown.size(), 1u);
        EXPECT_EQ(view.messages.shown[0].text, "All files checked!");
    }

    TempFolder temp;
    // Initialised from `temp`, so it has to be declared after it: members are built in the order
    // of their declaration.
    const std::string folder = temp / "contest";
    std::vector<testing_support::ReviewStep> plan;
    testing_support::HeadlessView view;
    // Start, Change and NextNil share this state, so one test's review is a single run through the
    // folder.
    review::ReviewState state;
    review::JournaledReview review;
};

TEST_F(SampleContestReport, AfterTheWholeReview)
{
    ReviewAll();
    const review::ReviewReport report = review::MakeReviewReport(folder);
    const std::string text = review::FormatReviewReport(report, folder);
    // In each row the NIL records are the sum of changed, passed, left and open, and the codes add
    // up to changed: q1aa.cbr has 3 = CALL 2 + TIME 1. Q7GG.LOG between q6ff.log and q8hh.cbr
    // shows that the order ignores case.
    EXPECT_EQ(Table(text),
              "log         NIL records  changed  passed  left NIL  open  changed by code\n"
              "q1aa.cbr              3        3       0         0     0  CALL 2, TIME 1\n"
              "q2bb.cbr              1        1       0         0     0  CALL 1\n"
              "q3cc.log              1        0       1         0     0\n"
              "q4dd.cbr              2        2       0         0     0  CALL 2\n"
              "q5ee_p.cbr            1        1       0         0     0  CALL 1\n"
              "q6ff.log              2        1       1         0     0  CALL 1\n"
              "Q7GG.LOG              1        1       0         0     0  CALL 1\n"
              "q8hh.cbr              1        1       0         0     0  CALL 1\n"
              "total                12       10       2         0     0  CALL 9, TIME 1\n")
        << text;
    // Each changed record with where it was changed, in the walk's order.
    ASSERT_EQ(report.changed.size(), 10u);
    // A separate index is needed because the report lists only changed records: the 12 steps hold
    // 10 changes, and the two passed ones must not advance it.
    size_t next = 0;
    for (const testing_support::ReviewStep& s : plan) {
        if (s.select == 0)
            continue;
        const review::ChangedRecord& c = report.changed[next++];
        EXPECT_EQ(c.log, s.log);
        EXPECT_EQ(c.line, size_t(s.line));
        EXPECT_EQ(c.decision.correspondent, s.correspondent);
        EXPECT_EQ(c.decision.changedLine, size_t(s.select));
        EXPECT_EQ(c.decision.code, s.code);
        // The entry stops at "by " because the plan does not say who made the change or when.
        const std::string entry = s.log + " line " + std::to_string(s.line) + ": " + review::UpperCase(s.record) + "\n    "
                                + s.correspondent + " line " + std::to_string(s.select) + " changed to " + s.code + " by ";
        EXPECT_NE(text.find(entry), std::string::npos) << entry;
    }

    // The command prints the same.
    const Ran plain = RunReport(folder);
    EXPECT_EQ(plain.status, 0);
    // RunReport merges stderr into the output, so this also proves that the command printed no
    // warning.
    EXPECT_EQ(plain.out, text);
    const Ran csv = RunReport("--csv " + folder);
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out, review::FormatReviewReportCsv(report));
    // After the log come five counts, then one column for each code, zeros included: the third
    // code holds CALL's 9 and the ninth TIME's 1. The "\r\n" at both ends makes the match a whole
    // row.
    EXPECT_NE(csv.out.find("\r\ntotal,12,10,2,0,0,0,0,9,0,0,0,0,0,1,0\r\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("\r\nq6ff.log,2,1,1,0,0,0,0,1,0,0,0,0,0,0,0\r\n"), std::string::npos) << csv.out;
}

// --records: every record with its state, as text and as CSV.
TEST_F(SampleContestReport, EveryRecordWithItsState)
{
    const Ran before = RunReport("--records " + folder);
    EXPECT_EQ(before.status, 0);
    // Position 0 means that the output begins with this line. Nothing is decided yet, so all 12
    // records are open.
    EXPECT_EQ(before.out.find("NIL records of " + folder + ": 12 of 12 open\n"), 0u) << before.out;
    ReviewAll();
    const Ran text = RunReport("--records " + folder);
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find(": 0 of 12 open\n"), std::string::npos) << text.out;
    const Ran csv = RunReport("--csv --records " + folder);
    EXPECT_EQ(csv.status, 0);
    std::vector<std::string> rows;
    // Splits at "\r\n" and steps over both bytes. A last row without its line end would not be
    // counted, so the size check below also proves that the final row is closed.
    for (size_t at = 0, end; (end = csv.out.find("\r\n", at)) != std::string::npos; at = end + 2)
        rows.push_back(csv.out.substr(at, end - at));
    ASSERT_EQ(rows.size(), 13u) << csv.out;
    EXPECT_EQ(rows[0], "log,line,time,own call,worked call,band,mode,state,code,by,on,correspondent log,changed "
                       "line,record,note");
    // Each record of the review's plan, in the walk's order, as it was settled.
    for (size_t i = 0; i < plan.size(); ++i) {
        // Row 0 is the heading, so step i is compared with row i + 1.
        const testing_support::ReviewStep& s = plan[i];
        const std::string begins = s.log + "," + std::to_string(s.line) + ",";
        EXPECT_EQ(rows[i + 1].find(begins), 0u) << rows[i + 1];
        // A passed record has no code, which leaves an empty field after its state; a changed one
        // reads like ",changed,CALL,".
        const std::string state = s.select > 0 ? ",changed," + s.code + "," : ",passed,,";
        EXPECT_NE(rows[i + 1].find(state), std::string::npos) << rows[i + 1];
        // A passed record leaves both the correspondent's log and the changed line empty, which
        // gives three commas in a row before the record.
        const std::string where = s.select > 0 ? "," + s.correspondent + "," + std::to_string(s.select) + "," : ",,,";
        EXPECT_NE(rows[i + 1].find(where), std::string::npos) << rows[i + 1];
        EXPECT_NE(rows[i + 1].find(review::UpperCase(s.record)), std::string::npos) << rows[i + 1];
    }
    EXPECT_NE(text.out.find("q3cc.log     103  2024-08-04 0115  Q3CC      Q4DD         80m   PH    passed by "),
              std::string::npos)
        << text.out;

    // A foreign journal fails as the report does.
    testing_support::TempFolder other;
    other.Write("quellnor-journal.csv", "name,phone\r\n");
    const Ran foreign = RunReport("--records " + other.path());
    EXPECT_EQ(foreign.status, 1);
    // Comparing the whole output shows that no part of the listing is printed before the error.
    EXPECT_EQ(foreign.out, "quellnor-report: " + other.path() + "/quellnor-journal.csv is not a journal of this program\n");
}

// The shown rows of instances at work on the folder change no count, no
// state and no line of the report.
TEST_F(SampleContestReport, ShownRowsCountNowhere)
{
    ReviewAll();
    const Ran before = RunReport(folder);
    const Ran records = RunReport("--records --csv " + folder);
    // The first and the last record of the plan are both settled by now, so a shown row that
    // counted would alter a finished state.
    for (const testing_support::ReviewStep& s : {plan.front(), plan.back()}) {
        review::JournalRow shown;
        shown.time = review::JournalTimeNow();
        shown.operatorName = "bob";
        shown.host = "desk2";
        shown.event = std::string(review::kEventShown);
        shown.change = "4242";
        shown.log = s.log;
        shown.line = size_t(s.line);
        shown.record = review::UpperCase(s.record);
        // Written straight into the journal, past the review, as another instance would add it.
        review::AppendJournalRow(folder, shown);
    }
    const Ran after = RunReport(folder);
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.out, before.out);
    EXPECT_EQ(RunReport("--records --csv " + folder).out, records.out);
    // The journal holds two rows more than the report counts, and those are the two appended
    // above.
    EXPECT_EQ(review::MakeReviewReport(folder).journalRows, review::ReadJournal(folder).rows.size() - 2);
}

// No review runs here, so the copied folder has no journal. That is a valid state with status 0,
// unlike a journal that cannot be used.
TEST_F(SampleContestReport, AFolderWithoutAJournalIsAllOpen)
{
    const Ran ran = RunReport(folder);
    EXPECT_EQ(ran.status, 0);
    EXPECT_NE(ran.out.find("Journal: none (every record is open)"), std::string::npos);
    EXPECT_NE(ran.out.find("\ntotal                12        0       0         0    12\n"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("Changed records: none"), std::string::npos);
}

TEST_F(SampleContestReport, CommandLineAndErrors)
{
    // The status tells the kinds of failure apart: 2 for a wrong command line, 1 for a folder that
    // cannot be reported on. Asking for help is a success with 0.
    const struct {
        const char* label;
        std::string args;
        int status;
        std::string says;
    } kCases[] = {
        {"help", "--help", 0, "usage: quellnor-report [--csv] FOLDER"},
        {"no folder", "", 2, "quellnor-report: no folder given"},
        {"unknown option", "--xml " + folder, 2, "quellnor-report: unknown option --xml"},
        {"two folders", folder + " " + folder, 2, "quellnor-report: one folder only"},
        {"missing folder", folder + "/nowhere", 1, "quellnor-report: " + folder + "/nowhere: no such folder"},
        {"a file", folder + "/rules.txt", 1, "quellnor-report: " + folder + "/rules.txt: not a folder"},
    };
    for (const auto& c : kCases) {
        const Ran ran = RunReport(c.args);
        EXPECT_EQ(ran.status, c.status) << c.label;
        // Only the beginning is compared, so text after the expected words does not fail a case.
        EXPECT_EQ(ran.out.find(c.says), 0u) << c.label << ": " << ran.out;
    }

    testing_support::TempFolder other;
    other.Write("quellnor-journal.csv", "name,phone\r\n");
    const Ran foreign = RunReport(other.path());
    EXPECT_EQ(foreign.status, 1);
    EXPECT_EQ(foreign.out, "quellnor-report: " + other.path() + "/quellnor-journal.csv is not a journal of this program\n");

}

// Control bytes of an entrant's log, of a log's name or of the journal reach
// the terminal only as \xNN, in the table and in the CSV.
TEST(ReportOnATerminal, ShowsControlBytesAsEscapes)
{
    using namespace std::string_literals;
    TempFolder folder;
    // The `s` suffix keeps the bytes after the NUL. Built from a plain literal, the string would
    // end there and the DEL would never be tested.
    const std::string hostile = "\x1B[2J\x07\0\x7F"s; // clear the screen, bell, NUL, DEL
    // Only the control bytes are replaced, each by four visible characters, while "[2J" stays: 7
    // bytes become 19 characters.
    const std::string shown = "\\x1B[2J\\x07\\x00\\x7F";
    const std::string record = "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_ " + hostile;
    const std::string match = "QSO:  3510 CW 2007-08-05 0705 Q2BB 599 010 Q1AB 599 001 ###  ???? " + hostile;
    folder.Write("q1aa.cbr", "START-OF-LOG: 3.0\r\n" + record + "\r\nEND-OF-LOG:\r\n");
    folder.Write("q2bb.cbr", "START-OF-LOG: 3.0\r\n" + match + "\r\nEND-OF-LOG:\r\n");
    folder.Write("missed/q1ab.err", "Q2BB\r\n");
    std::string named = "open.cbr";
#if !defined(_WIN32)
    // The literal is split because a hex escape takes in every hex digit that follows: "\x07cc"
    // would be read as one escape.
    named = "q3\x1B]0;title\x07" "cc.cbr"; // Windows takes no control byte in a name
#endif
    folder.Write(named, "START-OF-LOG: 3.0\r\n" + record + "\r\nEND-OF-LOG:\r\n");

    testing_support::HeadlessView view;
    view.ShowFolder(folder.path());
    review::ReviewState state;
    review::JournaledReview journaled;
    journaled.Start(state, view.view);
    ASSERT_EQ(view.topLine.Text(), review::UpperCase(record));
    view.logList.SetSelectedIndex(1);
    journaled.Change(state, view.view);
    // The journal's own text, as another program may have written it.
    review::JournalRow passed;
    passed.time = "2024-08-03T15:08:00Z";
    passed.operatorName = "ev\x1B[31mil";
    passed.host = "h";
    passed.event = "passed";
    passed.log = named;
    passed.line = 2;
    passed.record = review::UpperCase(record);
    review::AppendJournalRow(folder.path(), passed);

    for (const std::string& args : {std::string(), std::string("--csv ")}) {
        const Ran ran = RunReport(args + folder.path());
        EXPECT_EQ(ran.status, 0) << args << ran.out;
        for (size_t i = 0; i < ran.out.size(); ++i) {
            // Without the cast, a byte from 0x80 up could be negative where char is signed, and
            // would fail the 0x20 test although it is no control byte.
            const auto byte = static_cast<unsigned char>(ran.out[i]);
            // A "\r" passes only directly before "\n". Alone it would send the cursor back to the
            // start of the line and let later text overwrite it.
            const bool lineEnd = byte == '\n' || (byte == '\r' && i + 1 < ran.out.size() && ran.out[i + 1] == '\n');
            EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || byte == '\t' || lineEnd)
                << args << "byte " << int(byte) << " at " << i << " of\n" << ran.out;
        }
#if !defined(_WIN32)
        EXPECT_NE(ran.out.find("q3\\x1B]0;title\\x07cc.cbr"), std::string::npos) << ran.out;
#endif
        if (args.empty()) {
            EXPECT_NE(ran.out.find("NIL_ " + shown + "\n"), std::string::npos) << ran.out;
            EXPECT_NE(ran.out.find("###  CALL\n"), std::string::npos) << ran.out;
        }
    }
    // The engine's own texts keep their bytes: only the printing escapes.
    EXPECT_EQ(review::TerminalSafe("a\tb\x1B" "c\x7F\x01"), "a\tb\\x1Bc\\x7F\\x01");
}

// A journal that is no ordinary file of the folder is never read, nor taken
// for "no journal": the report says so and fails.
TEST_F(SampleContestReport, AJournalThatIsNoOrdinaryFileIsRefused)
{
    testing_support::TempFolder root;
    // The link's target is a valid journal with its heading, so the refusal must come from the
    // link and not from the contents.
    const std::string outside = root.Write("outside/quellnor-journal.csv", review::JournalHeader());
    const struct {
        const char* label;
        // A std::function, not a plain function pointer, because the link's case captures
        // `outside`.
        std::function<void(const std::string& journal)> make;
    } kCases[] = {
        {"a folder", [](const std::string& journal) { fs::create_directory(journal); }},
#if !defined(_WIN32)
        {"a link out of the folder", [&](const std::string& journal) { fs::create_symlink(outside, journal); }},
        {"a FIFO", [](const std::string& journal) { ASSERT_EQ(::mkfifo(journal.c_str(), 0644), 0); }},
#endif
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // A numbered copy for each case, contest1, contest2 and so on, keeps one case's journal
        // from being in the way of the next.
        const std::string contest = root / ("contest" + std::to_string(++n));
        fs::copy(folder, contest, fs::copy_options::recursive);
        c.make(contest + "/quellnor-journal.csv");
        // For the FIFO, returning at all is part of the test: opening it to read would wait for a
        // writer that never comes.
        const Ran ran = RunReport(contest);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "quellnor-report: " + review::JournalNotAFileText() + "\n");
    }
}

} // namespace
