// A file that another program holds locked: Change and undo wait for it a
// short, fixed time with the window painting, then write nothing and say
// which file is held; and an instance sitting at a box holds no lock that
// would make a second instance wait.

#include "review/journaled_review.h"

#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/text_file.h"
#include "review/change_undo.h"
#include "review_fixture.h"

#include <chrono>
#include <map>
#include <utility>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace review_testing;
using testing_support::TempFolder;

const std::string kRec[] = {
    Qso("05", "0702", "Q1AA", "Q2BB", "NIL_", "001"),
    Qso("05", "0802", "Q1AA", "Q2BB", "NIL_", "002"),
};
const std::string kMatch[] = {
    Qso("05", "0705", "Q2BB", "Q1AB", "????", "010", "001"),
    Qso("05", "0805", "Q2BB", "Q1AB", "????", "011", "002"),
};

void WriteContest(TempFolder& folder)
{
    folder.Write("q1aa.cbr", Header("Q1AA") + CrLf({kRec[0], kRec[1], "END-OF-LOG:"}));
    folder.Write("q2bb.cbr", Header("Q2BB") + CrLf({kMatch[0], kMatch[1], "END-OF-LOG:"}));
    folder.Write("missed/q1ab.err", "Q2BB\r\nQ3CC\r\n");
}

// One instance of the program on the folder: its windows, state and journal.
struct Instance {
    explicit Instance(const std::string& folder) { view.ShowFolder(folder); }

    void Start() { journaled.Start(state, view.view); }
    void Undo() { journaled.Undo(state, view.view); }
    void NextNil() { journaled.NextNil(state, view.view); }
    // Selects `line` in the log list and presses Change.
    void Change(const std::string& line)
    {
        const std::vector<std::string> lines = view.logList.lines();
        const auto at = std::find(lines.begin(), lines.end(), line);
        ASSERT_NE(at, lines.end()) << line;
        view.logList.SetSelectedIndex(int(at - lines.begin()));
        journaled.Change(state, view.view);
    }

    testing_support::HeadlessView view;
    review::ReviewState state;
    review::JournaledReview journaled;
};

// What an error raised by an operation would show: its text, or "" when the
// operation ran to its end.
template <class Operation>
std::string ErrorOf(Operation&& operation)
{
    try {
        operation();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

#if !defined(_WIN32)

std::map<std::string, std::string> Contents(const TempFolder& folder)
{
    std::map<std::string, std::string> files;
    for (const char* name : {"q1aa.cbr", "q2bb.cbr", "missed/q1ab.err", "quellnor-journal.csv"})
        files[name] = testing_support::PathExists(folder / name) ? ReadBytes(folder / name) : "(none)";
    return files;
}

// Another program holding a whole-file lock (lockf) on a file (made empty
// when there is none), until it goes.
class LockingChild {
public:
    explicit LockingChild(const std::string& path)
    {
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
            const char ok = fd >= 0 && ::lockf(fd, F_LOCK, 0) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char byte;
            (void)!::read(hold[0], &byte, 1); // until the parent lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char ok = 'n';
        locked_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~LockingChild()
    {
        if (hold_ >= 0)
            ::close(hold_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    bool Locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool locked_ = false;
};

// The operation that meets the lock: Change, undo of a Change made before,
// or Next NIL_, which journals the record it leaves as passed.
enum class Op { Change, Undo, NextNil };

struct HeldCase {
    const char* label;
    const char* held; // the file the other program locks
    Op op;
};

const HeldCase kHeldCases[] = {
    {"change_log", "q2bb.cbr", Op::Change},
    {"change_missed_list", "missed/q1ab.err", Op::Change},
    {"change_journal", "quellnor-journal.csv", Op::Change},
    {"undo_log", "q2bb.cbr", Op::Undo},
    {"undo_missed_list", "missed/q1ab.err", Op::Undo},
    {"next_nil_journal", "quellnor-journal.csv", Op::NextNil},
};

class HeldFile : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldFile, IsWaitedForBrieflyWithTheWindowPaintingThenNothingIsWritten)
{
    const HeldCase& c = GetParam();
    TempFolder folder;
    WriteContest(folder);
    Instance program(folder.path());
    program.Start();
    ASSERT_EQ(program.view.topLine.Text(), kRec[0]);
    if (c.op == Op::Undo)
        program.Change(kMatch[0]);
    ASSERT_EQ(program.view.messages.shown, std::vector<testing_support::ShownMessage>{});
    std::map<std::string, std::string> before;

    int waits = 0;
    platform::SetLockWaitHook([&] { ++waits; });
    std::string error;
    std::chrono::steady_clock::duration took{};
    {
        const LockingChild other(folder / c.held);
        ASSERT_TRUE(other.Locked());
        before = Contents(folder);
        const auto start = std::chrono::steady_clock::now();
        error = ErrorOf([&] {
            switch (c.op) {
            case Op::Change: program.Change(kMatch[1]); break;
            case Op::Undo: program.Undo(); break;
            case Op::NextNil: program.NextNil(); break;
            }
        });
        took = std::chrono::steady_clock::now() - start;
    }
    platform::SetLockWaitHook({});

    const std::string inUse =
        std::string(platform::NameOf(c.held)) + " is in use by another program; nothing was written.";
    if (c.op == Op::NextNil) {
        // The walk goes on; the journal's box says the row was not written.
        EXPECT_EQ(error, "");
        EXPECT_EQ(program.view.topLine.Text(), kRec[1]);
        EXPECT_EQ(program.view.messages.shown,
                  (std::vector<testing_support::ShownMessage>{
                      {"information",
                       "The journal quellnor-journal.csv cannot be written (" + std::string(platform::NameOf(c.held)) +
                           " is in use by another program; nothing was written). The review goes on; its decisions "
                           "are not recorded.",
                       "Quellnor"}}));
    } else {
        EXPECT_EQ(error, inUse);
    }
    EXPECT_LT(took, std::chrono::seconds(3)) << "the wait is bounded";
    EXPECT_GT(waits, 0) << "the window was given the wait to paint";
    std::map<std::string, std::string> after = Contents(folder);
    if (c.op == Op::Undo) {
        // The failed undo is journaled; no other file is touched.
        const std::vector<review::JournalRow> rows = review::ReadJournal(folder.path()).rows;
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().event, "undo");
        EXPECT_EQ(rows.back().result, error);
        after.erase("quellnor-journal.csv");
        std::map<std::string, std::string> expected = before;
        expected.erase("quellnor-journal.csv");
        EXPECT_EQ(after, expected);
    } else {
        EXPECT_EQ(after, before);
    }

    // Once the other program has let go, the operation goes through.
    if (c.op == Op::Undo) {
        program.Undo();
        EXPECT_EQ(ReadBytes(folder / "q2bb.cbr"), Header("Q2BB") + CrLf({kMatch[0], kMatch[1], "END-OF-LOG:"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HeldFile, testing::ValuesIn(kHeldCases), LabelName{});

#endif

// An instance at a box that refuses its Change or its undo holds no lock: a
// second instance on the same log changes it at once.
struct BoxCase {
    const char* label;
    bool undo;
};

class InstanceAtABox : public testing::TestWithParam<BoxCase> {};

TEST_P(InstanceAtABox, HoldsNoLockWhileTheBoxIsOpen)
{
    TempFolder folder;
    WriteContest(folder);
    Instance first(folder.path());
    first.Start();
    if (GetParam().undo)
        first.Change(kMatch[0]);
    // Another program touches the log: the first instance's Change or undo
    // is refused with a box.
    const std::string log = folder / "q2bb.cbr";
    const std::string changedLog = ReadBytes(log) + "; ";
    folder.Write("q2bb.cbr", changedLog);

    Instance second(folder.path());
    second.Start();
    std::string secondError = "(not run)";
    std::chrono::steady_clock::duration took{};
    bool asked = false;
    first.view.messages.onShow = [&] {
        if (std::exchange(asked, true))
            return;
        const auto start = std::chrono::steady_clock::now();
        secondError = ErrorOf([&] { second.Change(kMatch[1]); });
        took = std::chrono::steady_clock::now() - start;
    };
    if (GetParam().undo)
        first.Undo();
    else
        first.Change(kMatch[1]);

    ASSERT_EQ(first.view.messages.shown.size(), 1u);
    EXPECT_EQ(first.view.messages.shown[0].kind, "error");
    EXPECT_EQ(first.view.messages.shown[0].text, GetParam().undo
                                                     ? std::string(review::kUndoRefused)
                                                     : review::FillIn(review::kShownLogChanged, "%s", "q2bb.cbr"));
    EXPECT_EQ(secondError, "");
    EXPECT_LT(took, platform::kLockPatience) << "the second instance waited on the box";
    const std::vector<std::string> lines = platform::ReadAllLines(log);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], kMatch[1].substr(0, kMatch[1].find("### ")) + "###  CALL");
}

INSTANTIATE_TEST_SUITE_P(Table, InstanceAtABox, testing::Values(BoxCase{"change", false}, BoxCase{"undo", true}),
                         LabelName{});

} // namespace
