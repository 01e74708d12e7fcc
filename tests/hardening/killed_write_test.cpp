// Killed writes: a child process runs a write (Change on a 50 MB log, on a
// long missed list, an undo) and is killed with SIGKILL at moments drawn
// from a fixed seed across the time the whole write takes. After every kill
// each file holds one of the contents the write passes through, byte for
// byte, the file list shows no leftover file as a log, and the next Start
// erases the temporary files the killed writer left.

#include "hostile_folder.h"

#include "platform/file_system.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"
#include "review/change_undo.h"
#include "tools/contest_generator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace hardening;
using testing_support::CrLf;
using testing_support::ReadBytes;
using testing_support::TempFolder;

constexpr size_t kLogBytes = 50u << 20;
constexpr int kTries = 20;
constexpr unsigned kSeed = 20070805;

struct Outcome {
    int status = -1;       // as waitpid gives it
    double changeSeconds = 0; // from the start of Change to the child's end
};

// Runs `body` in a child; `body` writes one byte to the descriptor it gets
// as its write begins. The child is killed `delay` seconds after that, or
// let end when `delay` is negative.
Outcome KillDuringWrite(const std::function<int(int ready)>& body, double delay)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        std::_Exit(body(ready[1]));
    }
    ::close(ready[1]);
    Outcome outcome;
    char byte;
    const bool writing = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    const auto begin = std::chrono::steady_clock::now();
    if (writing && delay >= 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        ::kill(pid, SIGKILL);
    }
    while (::waitpid(pid, &outcome.status, 0) < 0) {
    }
    outcome.changeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return outcome;
}

bool Signal(int fd) { return ::write(fd, "c", 1) == 1; }

class KilledWrites : public testing::Test, protected BigChangeFolder {
protected:
    KilledWrites() : BigChangeFolder(kLogBytes) {}

    // Runs the search and then Change in a child; kills it `delay` seconds
    // after Change began, or lets it end when `delay` is negative.
    Ending RunChild(double delay)
    {
        const Outcome outcome = KillDuringWrite(
            [&](int ready) {
                Review review(folder.path());
                if (review.Start() != "" || review.LogList().size() <= size_t(match))
                    return 2;
                if (!Signal(ready))
                    return 3;
                return review.Change(match).empty() ? 0 : 4;
            },
            delay);
        Ending ending;
        ending.killed = WIFSIGNALED(outcome.status);
        ending.exitCode = WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
        ending.changeSeconds = outcome.changeSeconds;
        return ending;
    }
};

TEST_F(KilledWrites, LeaveTheOldOrTheNewContentAndNoLogBesideThem)
{
    KillAtRandomMoments([this](double delay) { return RunChild(delay); }, kTries, kSeed);
}

// --- Every kind of write --------------------------------------------------------

// One kind of write: how the folder is made, what the child does (it signals
// as its write begins), and every state the files may be found in
// afterwards, in the order the write passes through them.
struct WriteKind {
    const char* label;
    int kills;
    void (*make)(const TempFolder& folder); // q1aa.cbr, q2bb.cbr, missed/q1ab.err
    int (*write)(const std::string& folder, int ready);
    std::vector<std::pair<std::string, std::string>> (*states)(); // log, missed list ("" once erased)
};

void PrintTo(const WriteKind& k, std::ostream* os) { *os << k.label; }

const std::string kRecord = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_");
const std::string kMatch = Qso("05", "0705", "Q2BB", "Q1AB", "????");

// Q2BB's log with `filler` QSOs after the match; the missed list with
// `others` calls beside Q2BB.
std::string LogOf(size_t filler, const std::string& match)
{
    std::vector<std::string> lines = {kHeader, match};
    lines.insert(lines.end(), filler, Qso("06", "1200", "Q2BB", "Q9ZZ", "_OK_"));
    lines.push_back(kEnd);
    return CrLf(lines);
}
std::string MissedOf(size_t others, bool withQ2bb)
{
    std::string list = withQ2bb ? "Q2BB\r\n" : "";
    for (size_t i = 0; i < others; ++i) {
        list += 'Q';
        list += std::to_string(i);
        list += "ZZ\r\n";
    }
    return list;
}

constexpr size_t kLongLog = 200000;    // QSOs: a log of about 17 MB
constexpr size_t kLongMissed = 600000; // calls: a missed list of about 5 MB

int ChangeInChild(const std::string& folder, int ready)
{
    Review review(folder);
    if (review.Start() != "" || !Signal(ready))
        return 2;
    return review.Change(1).empty() ? 0 : 4;
}

int UndoInChild(const std::string& folder, int ready)
{
    Review review(folder);
    if (review.Start() != "")
        return 2;
    review::ChangeUndo undo;
    review.view.logList.SetSelectedIndex(1);
    undo.ChangeWithUndo(review.state, review.view.view);
    if (!undo.CanUndo() || !Signal(ready))
        return 3;
    undo.Undo(review.state, review.view.view);
    return undo.CanUndo() ? 4 : 0;
}

const std::string kChanged = Qso("05", "0705", "Q2BB", "Q1AB", "CALL");

const std::vector<WriteKind> kKinds = {
    {"long_missed_list_rewritten", 45,
     [](const TempFolder& f) {
         f.Write("q2bb.cbr", LogOf(3, kMatch));
         f.Write("missed/q1ab.err", MissedOf(kLongMissed, true));
     },
     ChangeInChild,
     [] {
         return std::vector<std::pair<std::string, std::string>>{
             {LogOf(3, kMatch), MissedOf(kLongMissed, true)},
             {LogOf(3, kChanged), MissedOf(kLongMissed, true)},
             {LogOf(3, kChanged), MissedOf(kLongMissed, false)}};
     }},
    {"undo_restores_a_long_log", 45,
     [](const TempFolder& f) {
         f.Write("q2bb.cbr", LogOf(kLongLog, kMatch));
         f.Write("missed/q1ab.err", "Q2BB\r\n");
     },
     UndoInChild,
     [] {
         // The Change is done before the kills begin: the log comes back
         // first, then the missed list.
         return std::vector<std::pair<std::string, std::string>>{{LogOf(kLongLog, kChanged), ""},
                                                                 {LogOf(kLongLog, kMatch), ""},
                                                                 {LogOf(kLongLog, kMatch), "Q2BB\r\n"}};
     }},
};

class KilledWriteOfEveryKind : public testing::TestWithParam<WriteKind> {};

TEST_P(KilledWriteOfEveryKind, LeavesAStateTheWritePassesThroughAndNothingForStart)
{
    const WriteKind& kind = GetParam();
    TempFolder folder;
    folder.Write("q1aa.cbr", CrLf({kHeader, kRecord, kEnd}));
    const auto states = kind.states();
    auto reset = [&] { kind.make(folder); };
    auto missed = [&] {
        return testing_support::PathExists(folder / "missed/q1ab.err") ? ReadBytes(folder / "missed/q1ab.err") : "";
    };
    reset();
    const std::string path = folder.path();
    const Outcome whole = KillDuringWrite([&](int ready) { return kind.write(path, ready); }, -1);
    ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << "status " << whole.status;
    // Compared whole, never printed: a diff of two long logs would not end.
    ASSERT_TRUE(std::make_pair(ReadBytes(folder / "q2bb.cbr"), missed()) == states.back());

    std::mt19937 random(kSeed);
    std::uniform_real_distribution<double> moment(0, whole.changeSeconds * 1.2);
    std::vector<int> seen(states.size());
    int leftovers = 0;
    for (int i = 0; i < kind.kills; ++i) {
        reset();
        const double delay = moment(random);
        const Outcome outcome = KillDuringWrite([&](int ready) { return kind.write(path, ready); }, delay);
        SCOPED_TRACE("kill " + std::to_string(i) + " after " + std::to_string(delay) + " s");
        ASSERT_TRUE(WIFSIGNALED(outcome.status) || (WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0));
        const auto now = std::make_pair(ReadBytes(folder / "q2bb.cbr"), missed());
        const auto found = std::find(states.begin(), states.end(), now);
        EXPECT_NE(found, states.end()) << "log of " << now.first.size() << " bytes, list of " << now.second.size();
        if (found != states.end())
            ++seen[size_t(found - states.begin())];
        EXPECT_EQ(platform::ListFiles(path), (std::vector<std::string>{"q1aa.cbr", "q2bb.cbr"}));

        // The writer is gone: the next Start erases what it left.
        leftovers += int(TemporaryLeftovers(path).size());
        Review review(path);
        review.Start();
        EXPECT_EQ(TemporaryLeftovers(path), std::vector<std::string>{});
    }
    std::printf("%s: %d kills, states seen", kind.label, kind.kills);
    for (int n : seen)
        std::printf(" %d", n);
    std::printf("; %d temporary files left, all erased by the next Start\n", leftovers);
}

INSTANTIATE_TEST_SUITE_P(Table, KilledWriteOfEveryKind, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
