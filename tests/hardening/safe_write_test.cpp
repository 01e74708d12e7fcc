// Change where others write too: edits by another program between show and
// Change, a second instance on the same log, a `missed` folder that is a
// link, links swapped in while Change runs, a shared group's folder, too
// little memory, entries that hold a lone LF, a folder named like a log and
// the temporary files killed writes leave. Every case is checked on disk.

#include "hostile_folder.h"

#include "platform/file_system.h"
#include "platform/safe_rewrite.h"
#include "platform/text_file.h"
#include "review/change_undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QUELLNOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELLNOR_ASAN 1
#endif
#endif

namespace {

using namespace hardening;
using testing_support::CrLf;
using testing_support::ListFolder;
using testing_support::PathExists;
using testing_support::ReadBytes;
using testing_support::ShownMessage;
using testing_support::TempFolder;
using Lines = std::vector<std::string>;

const std::string kRecord = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_");
const std::string kLineB = Qso("05", "0705", "Q2BB", "Q1AB", "????"); // Q1AB's list: only Q2BB, erased
const std::string kLineC = Qso("05", "0710", "Q2BB", "Q5EE", "????"); // Q5EE's list: rewritten
const Lines kLog = {kHeader, kLineB, kLineC, kEnd};

std::string Remarked(const std::string& line, std::string_view code = "CALL")
{
    return line.substr(0, line.find("### ")) + "###  " + std::string(code);
}

std::string Replaced(std::string_view text, std::string_view name)
{
    std::string out(text);
    return out.replace(out.find("%s"), 2, name);
}

ShownMessage ErrorBox(std::string_view text) { return {"error", std::string(text), "Error"}; }

// The folder `contest` with Q1AA's record of Q2BB, Q2BB's log and the two
// missed lists its lines correct, beside a folder `outside` that no write
// may reach.
class SafeWrites : public testing::Test {
protected:
    void SetUp() override
    {
        contest = temp.MakeFolder("contest");
        outside = temp.MakeFolder("outside");
        Write("q1aa.cbr", CrLf({kHeader, kRecord, kEnd}));
        Write("q2bb.cbr", CrLf(kLog));
        Write("missed/q1ab.err", "Q2BB\r\n");
        Write("missed/q5ee.err", "Q3CC\r\nQ2BB\r\n");
    }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        return temp.Write("contest/" + name, bytes);
    }
    std::string In(const std::string& name) const { return contest + "/" + name; }
    std::string Bytes(const std::string& name) const { return ReadBytes(In(name)); }
    Tree Recorded() const { return Snapshot(temp.path()); }

    // A review of the folder with Q2BB's log shown.
    std::unique_ptr<Review> Shown() const
    {
        auto review = std::make_unique<Review>(contest);
        EXPECT_EQ(review->Start(), "");
        EXPECT_EQ(review->LogList(), kLog);
        return review;
    }

    TempFolder temp;
    std::string contest, outside;
};

// --- Another program writes the shown log ----------------------------------------

struct EditCase {
    const char* label;
    void (*edit)(const std::string& log);
    bool gone; // the log is not there any more
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.label; }

void Append(const std::string& log)
{
    std::ofstream out(log, std::ios::binary | std::ios::app);
    out << "QSO: LATE\r\n";
    ASSERT_TRUE(out.flush());
}

// Q1AB's code is settled by another program: same size, and the old
// modification time put back, so that only the content tells.
void SameSizeOldTime(const std::string& log)
{
    const auto time = std::filesystem::last_write_time(log);
    std::string bytes = ReadBytes(log);
    bytes.replace(bytes.find("????"), 4, "DUPE");
    {
        std::fstream out(log, std::ios::binary | std::ios::in | std::ios::out);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.flush());
    }
    std::filesystem::last_write_time(log, time);
    ASSERT_EQ(std::filesystem::last_write_time(log), time);
}

void ReplacedBySameBytes(const std::string& log)
{
    const std::string bytes = ReadBytes(log);
    const std::string fresh = log + ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.flush());
    }
    std::filesystem::rename(fresh, log);
}

class OutsideEdit : public SafeWrites, public testing::WithParamInterface<EditCase> {};

// Nothing is written; the error dialog says why; the list is read again
// with the selected row kept, and a Change then keeps the outside edit.
TEST_P(OutsideEdit, IsNeverOverwritten)
{
    const EditCase& c = GetParam();
    auto review = Shown();
    c.edit(In("q2bb.cbr"));
    const Tree edited = Recorded();

    EXPECT_EQ(review->Change(2), "");
    EXPECT_EQ(Differences(edited, Recorded()), Lines{});
    const Lines& list = review->LogList();
    if (c.gone) {
        EXPECT_EQ(review->view.messages.shown, std::vector<ShownMessage>{ErrorBox(Replaced(review::kShownLogGone, "q2bb.cbr"))});
        EXPECT_EQ(list, kLog);
        EXPECT_EQ(review->Change(2), "");
        EXPECT_FALSE(PathExists(In("q2bb.cbr"))) << "a log moved away is never made again";
        EXPECT_EQ(Differences(edited, Recorded()), Lines{});
        return;
    }
    EXPECT_EQ(review->view.messages.shown,
              std::vector<ShownMessage>{ErrorBox(Replaced(review::kShownLogChanged, "q2bb.cbr"))});
    EXPECT_EQ(list, platform::ReadAllLines(In("q2bb.cbr")));
    EXPECT_EQ(review->view.logList.SelectedIndex(), 2);

    const std::string before = Bytes("q2bb.cbr");
    EXPECT_EQ(review->Change(2), "");
    Lines expected = platform::ReadAllLines(In("q2bb.cbr"));
    EXPECT_EQ(expected[2], Remarked(kLineC));
    EXPECT_EQ(CrLf(expected), Bytes("q2bb.cbr"));
    expected[2] = kLineC;
    EXPECT_EQ(CrLf(expected), before.back() == '\n' ? before : before + "\r\n") << "the outside edit stays";
    EXPECT_EQ(Bytes("missed/q5ee.err"), "Q3CC\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, OutsideEdit,
                         testing::Values(EditCase{"appended", Append, false},
                                         EditCase{"same_size_old_time", SameSizeOldTime, false},
                                         EditCase{"replaced_by_the_same_bytes", ReplacedBySameBytes, false},
                                         EditCase{"removed", [](const std::string& log) { std::filesystem::remove(log); },
                                                  true}),
                         LabelName());

// Undo's own restore counts as what the list shows: a Change after an
// undo writes.
TEST_F(SafeWrites, ChangeAfterUndoWritesAgain)
{
    auto review = Shown();
    review::ChangeUndo undo;
    review->view.logList.SetSelectedIndex(1);
    undo.ChangeWithUndo(review->state, review->view.view);
    undo.Undo(review->state, review->view.view);
    EXPECT_EQ(Bytes("q2bb.cbr"), CrLf(kLog));
    EXPECT_EQ(review->Change(1), "");
    EXPECT_TRUE(review->view.messages.shown.empty());
    EXPECT_EQ(Bytes("q2bb.cbr"), CrLf({kHeader, Remarked(kLineB), kLineC, kEnd}));
}

// --- Two instances on one log ---------------------------------------------------

// One instance's part: after Start it says it has shown the log, waits for
// the word, then presses Change on `line`. 0 when it wrote, 1 when it found
// the log changed and wrote nothing, more for anything else.
int ChangeAsAnInstance(const std::string& contest, int line, const std::function<bool()>& shown,
                       const std::function<bool()>& go)
{
    Review review(contest);
    if (review.Start() != "" || !shown())
        return 10;
    if (!go())
        return 11;
    if (review.Change(line) != "")
        return 12;
    if (review.view.messages.shown.empty())
        return 0; // written
    return review.view.messages.shown ==
                       std::vector<ShownMessage>{ErrorBox(Replaced(review::kShownLogChanged, "q2bb.cbr"))}
               ? 1
               : 13;
}

#if defined(_WIN32)
// What an instance started by the test finds in its environment.
constexpr const wchar_t* kInstanceFolder = L"QUELLNOR_INSTANCE_FOLDER";
constexpr const wchar_t* kInstanceLine = L"QUELLNOR_INSTANCE_LINE";
constexpr const wchar_t* kInstanceShown = L"QUELLNOR_INSTANCE_SHOWN";
constexpr const wchar_t* kInstanceGo = L"QUELLNOR_INSTANCE_GO";

// Two processes (this program again, running only SafeWriteInstance) on
// lines 1 and 2; their exit codes.
std::vector<int> RunTwoInstances(const std::string& contest)
{
    const std::wstring prefix = L"quellnor-safe-write-" + std::to_wstring(::GetCurrentProcessId()) + L"-";
    const HANDLE go = ::CreateEventW(nullptr, TRUE, FALSE, (prefix + L"go").c_str());
    std::vector<HANDLE> shown, processes;
    for (int line : {1, 2}) {
        const std::wstring shownName = prefix + L"shown-" + std::to_wstring(line);
        shown.push_back(::CreateEventW(nullptr, TRUE, FALSE, shownName.c_str()));
        ::SetEnvironmentVariableW(kInstanceFolder, testing_support::FsPath(contest).c_str());
        ::SetEnvironmentVariableW(kInstanceLine, std::to_wstring(line).c_str());
        ::SetEnvironmentVariableW(kInstanceShown, shownName.c_str());
        ::SetEnvironmentVariableW(kInstanceGo, (prefix + L"go").c_str());
        if (const HANDLE process = StartThisProgram(L"SafeWriteInstance.DISABLED_ChangesWhenTold"))
            processes.push_back(process);
    }
    std::vector<int> codes;
    if (processes.size() == 2) {
        // Both have shown the log (or one has ended), then the word for both.
        for (size_t i = 0; i < 2; ++i) {
            const HANDLE either[2] = {shown[i], processes[i]};
            ::WaitForMultipleObjects(2, either, FALSE, 120000);
        }
        ::SetEvent(go);
    }
    for (HANDLE process : processes) {
        ::WaitForSingleObject(process, INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(process, &code);
        codes.push_back(int(code));
        ::CloseHandle(process);
    }
    for (HANDLE event : shown)
        ::CloseHandle(event);
    ::CloseHandle(go);
    return codes;
}

// An instance of SafeWrites.TwoProcessesNeverInterleaveTheirChanges: runs
// only when that test starts it.
TEST(SafeWriteInstance, DISABLED_ChangesWhenTold)
{
    auto signal = [](const wchar_t* variable) {
        return ::OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, EnvironmentVariable(variable).c_str());
    };
    const HANDLE shown = signal(kInstanceShown), go = signal(kInstanceGo);
    if (!shown || !go)
        std::_Exit(20);
    const std::string contest = testing_support::FromFsPath(EnvironmentVariable(kInstanceFolder));
    std::_Exit(ChangeAsAnInstance(
        contest, std::stoi(EnvironmentVariable(kInstanceLine)), [&] { return ::SetEvent(shown) != 0; },
        [&] { return ::WaitForSingleObject(go, 120000) == WAIT_OBJECT_0; }));
}
#else
// Two forked processes on lines 1 and 2; their exit codes.
std::vector<int> RunTwoInstances(const std::string& contest)
{
    int go[2], shown[2];
    if (::pipe(go) != 0 || ::pipe(shown) != 0)
        return {};
    std::fflush(nullptr);
    std::vector<pid_t> pids;
    for (int line : {1, 2}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            char byte;
            std::_Exit(ChangeAsAnInstance(
                contest, line, [&] { return ::write(shown[1], "s", 1) == 1; },
                [&] { return ::read(go[0], &byte, 1) == 1; }));
        }
        pids.push_back(pid);
    }
    ::close(shown[1]);
    char both[2];
    size_t got = 0;
    for (ssize_t n = 1; got < 2 && n > 0;) // both have shown the log (or one has ended)
        got += size_t(std::max<ssize_t>(0, n = ::read(shown[0], both + got, 2 - got)));
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(::write(go[1], "gg", 2), 2);
    std::vector<int> codes;
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
    }
    for (int fd : {go[0], go[1], shown[0]})
        ::close(fd);
    return codes;
}
#endif

// Two processes show the same log, then press Change on different lines at
// the same moment. One writes; the other, finding the log changed, writes
// nothing and reads it again. Each missed list is corrected exactly when
// its line's re-marking is in the log.
TEST_F(SafeWrites, TwoProcessesNeverInterleaveTheirChanges)
{
    // A log big enough that the two Changes overlap.
    Lines big = kLog;
    big.insert(big.begin() + 3, 40000, Qso("06", "1200", "Q2BB", "Q9ZZ", "_OK_"));
    constexpr int kRounds = 25;
    int aWon = 0, bWon = 0;
    for (int round = 0; round < kRounds; ++round) {
        Write("q2bb.cbr", CrLf(big));
        Write("missed/q1ab.err", "Q2BB\r\n");
        Write("missed/q5ee.err", "Q3CC\r\nQ2BB\r\n");
        const std::vector<int> codes = RunTwoInstances(contest);
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(codes.size(), 2u);
        ASSERT_TRUE(codes == (std::vector<int>{0, 1}) || codes == (std::vector<int>{1, 0}))
            << codes[0] << " " << codes[1];
        const Lines lines = platform::ReadAllLines(In("q2bb.cbr"));
        const bool a = lines[1] == Remarked(kLineB), b = lines[2] == Remarked(kLineC);
        EXPECT_NE(a, b);
        EXPECT_EQ(a, codes[0] == 0);
        EXPECT_EQ(PathExists(In("missed/q1ab.err")), !a);
        EXPECT_EQ(Bytes("missed/q5ee.err"), b ? "Q3CC\r\n" : "Q3CC\r\nQ2BB\r\n");
        (a ? aWon : bWon)++;
    }
    std::printf("%d rounds of two processes: the first won %d, the second %d; never both\n", kRounds, aWon, bWon);
}

#if defined(_WIN32)
TEST_F(SafeWrites, LinksRightsMemoryAndFifos)
{
    GTEST_SKIP() << "symbolic links, another user's rights, a shared group, RLIMIT_AS and FIFOs are POSIX's";
}
#else
// --- Links ---------------------------------------------------------------------

struct LinkCase {
    const char* label;
    bool absolute; // the `missed` link names its target by the full path
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.label; }

class LinkedMissedFolder : public SafeWrites, public testing::WithParamInterface<LinkCase> {};

// `missed` -> a folder outside: its lists are read, never rewritten nor
// erased; "File access denied" once the log is rewritten.
TEST_P(LinkedMissedFolder, IsNeverWrittenThrough)
{
    std::filesystem::remove_all(In("missed"));
    temp.Write("outside/q1ab.err", "q2bb\r\n");
    temp.Write("outside/q5ee.err", "q3cc\r\nq2bb\r\n");
    ASSERT_TRUE(Symlink(GetParam().absolute ? outside : "../outside", In("missed")));
    auto review = Shown();
    for (int line : {1, 2}) {
        const Tree before = Recorded();
        EXPECT_EQ(review->Change(line), "File access denied");
        EXPECT_EQ(Differences(before, Recorded()), Lines{"contest/q2bb.cbr"});
    }
    EXPECT_EQ(ReadBytes(outside + "/q1ab.err"), "q2bb\r\n");
    EXPECT_EQ(ReadBytes(outside + "/q5ee.err"), "q3cc\r\nq2bb\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, LinkedMissedFolder,
                         testing::Values(LinkCase{"relative", false}, LinkCase{"absolute", true}), LabelName());

// A link that stays in the log folder is followed as before.
TEST_F(SafeWrites, LinkedMissedFolderInsideTheLogFolderIsWritten)
{
    std::filesystem::rename(In("missed"), In("kept"));
    ASSERT_TRUE(Symlink("kept", In("missed")));
    auto review = Shown();
    EXPECT_EQ(review->Change(1), "");
    EXPECT_EQ(review->Change(2), "");
    EXPECT_FALSE(PathExists(In("kept/q1ab.err")));
    EXPECT_EQ(Bytes("kept/q5ee.err"), "Q3CC\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(In("missed")));
}

// Another thread keeps swapping the log for a link to a file outside the
// folder and back, while Change runs, thousands of times. The file outside
// is never written; the log is the old or the new one, or the link.
TEST_F(SafeWrites, LinkSwappedInWhileChangeRunsNeverRedirectsTheWrite)
{
    const std::string victim = temp.Write("outside/own.txt", "THE OPERATOR'S OWN FILE\r\n");
    const std::string log = In("q2bb.cbr"), keep = In("keep"), link = In("swap-link"), back = In("swap-back");
    constexpr int kTries = 2000;
    int written = 0, refused = 0, denied = 0, swaps = 0;
    for (int i = 0; i < kTries; ++i) {
        ::unlink(log.c_str()); // the swapper may have left the link: never written through
        Write("q2bb.cbr", CrLf(kLog));
        Write("missed/q5ee.err", "Q3CC\r\nQ2BB\r\n");
        ::unlink(keep.c_str());
        ASSERT_EQ(::link(log.c_str(), keep.c_str()), 0);
        Review review(contest);
        ASSERT_EQ(review.Start(), "");
        review.view.logList.SetSelectedIndex(2);

        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop.load()) {
                ::unlink(link.c_str());
                if (::symlink(victim.c_str(), link.c_str()) == 0 && ::rename(link.c_str(), log.c_str()) == 0)
                    ++swaps;
                ::unlink(back.c_str());
                if (::link(keep.c_str(), back.c_str()) == 0)
                    ::rename(back.c_str(), log.c_str());
            }
        });
        const std::string error = review.Change(2);
        stop = true;
        swapper.join();
        if (error == "File access denied")
            ++denied;
        else if (!review.view.messages.shown.empty())
            ++refused;
        else if (error.empty())
            ++written;
        else
            ADD_FAILURE() << "try " << i << ": " << error;
        ASSERT_EQ(ReadBytes(victim), "THE OPERATOR'S OWN FILE\r\n") << "try " << i;
    }
    EXPECT_EQ(ListFolder(outside), Lines{"own.txt"});
    std::printf("%d tries, %d swaps: %d Changes wrote, %d refused, %d denied; the file outside never written\n",
                kTries, swaps, written, refused, denied);
}

// --- Rights ----------------------------------------------------------------------

// The folder allows no new file: Change refuses with the file's name and
// writes nothing (run as nobody, for root may write anywhere).
TEST_F(SafeWrites, FolderWithoutWriteRightIsRefusedWithTheReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as another user in a child process";
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(In("q2bb.cbr").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(contest.c_str(), 0555), 0);
    const Tree before = Recorded();
    EXPECT_EQ(testing_support::RunInChild([&] {
                  if (!testing_support::BecomeNobody())
                      return 90;
                  Review review(contest);
                  if (review.Start() != "")
                      return 91;
                  return review.Change(1) == "cannot write q2bb.cbr: no new file can be made in its folder" ? 0 : 92;
              }),
              0);
    EXPECT_EQ(Differences(before, Recorded()), Lines{});
    ::chmod(contest.c_str(), 0755);
}

// A shared folder: the log belongs to a colleague and the group both are
// in. After Change, log and missed list keep that group and their mode, so
// the colleague may still write them; as root the owner stays too.
TEST_F(SafeWrites, SharedGroupIsKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to set owners and act as another user";
    constexpr gid_t kShared = 1500;
    constexpr uid_t kColleague = 1000;
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    for (const std::string& folder : {contest, In("missed")}) {
        ASSERT_EQ(::chown(folder.c_str(), 0, kShared), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
    }
    for (const std::string& file : {In("q2bb.cbr"), In("missed/q5ee.err")}) {
        ASSERT_EQ(::chown(file.c_str(), kColleague, kShared), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    }
    // As nobody, with the shared group as a supplementary one.
    EXPECT_EQ(testing_support::RunInChild([&] {
                  const gid_t groups[] = {kShared};
                  if (::setgroups(1, groups) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                      return 90;
                  Review review(contest);
                  return review.Start() == "" && review.Change(2) == "" ? 0 : 91;
              }),
              0);
    for (const std::string& file : {In("q2bb.cbr"), In("missed/q5ee.err")}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, kShared) << file;
        EXPECT_EQ(st.st_mode & 07777, 0664u) << file;
    }
    EXPECT_EQ(Bytes("missed/q5ee.err"), "Q3CC\r\n");

    // As root: owner and group.
    ASSERT_EQ(::chown(In("q2bb.cbr").c_str(), kColleague, kShared), 0);
    Review review(contest);
    ASSERT_EQ(review.Start(), "");
    EXPECT_EQ(review.Change(1), "");
    struct stat st {};
    ASSERT_EQ(::stat(In("q2bb.cbr").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kColleague);
    EXPECT_EQ(st.st_gid, kShared);
}

// --- Memory -------------------------------------------------------------------

// What the child of MemoryLimitGivesAClearErrorAndChangesNothing finds in
// its environment: the folder it starts the review of.
constexpr const char* kLimitedFolderVariable = "QUELLNOR_MEMORY_LIMIT_FOLDER";

// Starts this program again, a fresh image running only
// MemoryLimitChild.DISABLED_StartsUnderTheLimit on `folder`, and gives its
// exit code. Not a plain fork: a forked child inherits this process's heap,
// and with it room it could fill under its limit without asking for more
// address space: the arena glibc reserved for a thread an earlier test ran
// (64 MB, counted in the address space the limit starts from, yet filled
// by mprotect alone), the blocks the line reader keeps for the next file.
int RunFreshUnderMemoryLimit(const std::string& folder)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::setenv(kLimitedFolderVariable, folder.c_str(), 1);
        ::unsetenv("GTEST_OUTPUT"); // the report file is this process's
        char program[] = "safe_write_test";
        char filter[] = "--gtest_filter=MemoryLimitChild.DISABLED_StartsUnderTheLimit";
        char disabled[] = "--gtest_also_run_disabled_tests";
        char once[] = "--gtest_repeat=1";
        char* argv[] = {program, filter, disabled, once, nullptr};
        ::execv("/proc/self/exe", argv);
        std::_Exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Under a limit of the address space (in a child process), a log too big
// to be held gives "Not enough memory to read q2bb.cbr" and changes nothing.
TEST_F(SafeWrites, MemoryLimitGivesAClearErrorAndChangesNothing)
{
#if defined(QUELLNOR_ASAN)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
    // Made in a child process, so that this process's heap keeps no free
    // room the children could use under their limit.
    ASSERT_EQ(testing_support::RunInChild([&] {
                  Lines big = kLog;
                  big.insert(big.begin() + 3, 1000000, Qso("06", "1200", "Q2BB", "Q9ZZ", "_OK_"));
                  Write("q2bb.cbr", CrLf(big));
                  return 0;
              }),
              0);
    const Tree before = Recorded();
    EXPECT_EQ(RunFreshUnderMemoryLimit(contest), 0);
    EXPECT_EQ(Differences(before, Recorded()), Lines{});
}

// The child of MemoryLimitGivesAClearErrorAndChangesNothing: runs only when
// that test starts it. Exits 0 when Start gives the memory error and shows
// no log.
TEST(MemoryLimitChild, DISABLED_StartsUnderTheLimit)
{
    const char* folder = std::getenv(kLimitedFolderVariable);
    if (!folder)
        std::_Exit(88);
    Review review(folder);
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%ld", &pages) != 1)
        std::_Exit(89);
    std::fclose(statm);
    // The 64 MB log does not fit in 32 MB more.
    const rlimit limit{rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (32u << 20), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(90);
    const std::string error = review.Start();
    if (error != "Not enough memory to read q2bb.cbr") {
        // Not the log's lines as strings: they would not fit either.
        std::fprintf(stderr, "Start under the limit gave \"%s\"\n", error.c_str());
        std::_Exit(91);
    }
    std::_Exit(review.LogList().empty() ? 0 : 92);
}

// A Change whose undo copy cannot be kept (the missed list is a FIFO, which
// is never waited for) goes ahead, and an information box says that it
// cannot be undone, before the missed list's own error.
TEST_F(SafeWrites, ChangeWithoutUndoCopySaysItCannotBeUndone)
{
    ::unlink(In("missed/q1ab.err").c_str());
    ASSERT_EQ(::mkfifo(In("missed/q1ab.err").c_str(), 0644), 0);
    auto review = Shown();
    review::ChangeUndo undo;
    review->view.logList.SetSelectedIndex(1);
    try {
        undo.ChangeWithUndo(review->state, review->view.view);
        ADD_FAILURE() << "no error";
    } catch (const platform::IoError& e) {
        EXPECT_STREQ(e.what(), "File access denied");
    }
    const std::vector<ShownMessage> expected{
        {"information", Replaced(std::string(review::kNoUndoCopy).replace(review::kNoUndoCopy.find("%e"), 2, "File access denied"), "q1ab.err"),
         std::string(review::kNoUndoCaption)}};
    EXPECT_EQ(review->view.messages.shown, expected);
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_EQ(Bytes("q2bb.cbr"), CrLf({kHeader, Remarked(kLineB), kLineC, kEnd}));
}

#endif

// --- Physical lines joined by a lone LF ---------------------------------------------

struct JoinedCase {
    const char* label;
    std::string log;
    int line;          // the entry changed
    std::string error; // the error the handler shows
    std::vector<ShownMessage> boxes;
    std::string after; // the log's bytes afterwards; "" for unchanged
};

void PrintTo(const JoinedCase& c, std::ostream* os) { *os << c.label; }

class JoinedLines : public SafeWrites, public testing::WithParamInterface<JoinedCase> {};

// Only the entry's first physical line is re-marked; the bytes from its
// first lone LF on are written back as they were.
TEST_P(JoinedLines, KeepEveryByteTheListDoesNotShowApart)
{
    const JoinedCase& c = GetParam();
    Write("q2bb.cbr", c.log);
    Review review(contest);
    review.Start();
    ASSERT_GT(review.LogList().size(), size_t(c.line));
    const Tree before = Recorded();
    EXPECT_EQ(review.Change(c.line), c.error);
    EXPECT_EQ(review.view.messages.shown, c.boxes);
    EXPECT_EQ(Bytes("q2bb.cbr"), c.after.empty() ? c.log : c.after);
    if (c.after.empty()) {
        EXPECT_EQ(Differences(before, Recorded()), Lines{});
    }
}

const std::string kLf = kHeader + "\n" + kLineB + "\n" + kLineC + "\n" + kEnd + "\n";

INSTANTIATE_TEST_SUITE_P(
    Table, JoinedLines,
    testing::Values(
        JoinedCase{"mixed_qso_then_lf_joined_lines", kHeader + "\r\n" + kLineB + "\n" + kLineC + "\n" + kEnd + "\r\n", 1,
                   "", {}, kHeader + "\r\n" + Remarked(kLineB) + "\n" + kLineC + "\n" + kEnd + "\r\n"},
        JoinedCase{"mixed_joined_tail_without_end", kHeader + "\r\n" + kLineB + "\r\n" + kLineC + "\nEND-OF-LOG:", 2, "",
                   {}, kHeader + "\r\n" + kLineB + "\r\n" + Remarked(kLineC) + "\nEND-OF-LOG:\r\n"},
        // The whole file is one entry whose first physical line holds no
        // marker: nothing to re-mark, and nothing lost.
        JoinedCase{"lf_only", kLf, 0, "", {ErrorBox(review::kNoReviewMarker)}, ""}),
    LabelName());

// --- A folder named like a log ---------------------------------------------------

TEST_F(SafeWrites, FolderNamedLikeTheLogHidesItNot)
{
#if defined(_WIN32)
    GTEST_SKIP() << "two names that differ only in letter case";
#endif
    std::filesystem::rename(In("q2bb.cbr"), In("Q2BB.CBR"));
    Write("q2bb.cbr/inside.txt", "A FOLDER\r\n");
    auto review = Shown();
    EXPECT_EQ(review->state.ShownLog, In("Q2BB.CBR"));
    EXPECT_EQ(review->Change(1), "");
    EXPECT_EQ(Bytes("Q2BB.CBR"), CrLf({kHeader, Remarked(kLineB), kLineC, kEnd}));
    EXPECT_EQ(Bytes("q2bb.cbr/inside.txt"), "A FOLDER\r\n");
}

// --- Leftover temporary files -------------------------------------------------------

// Marks a file as the rewrite marks its temporary files as it makes them.
void MarkAsTemporary(const std::string& path)
{
#if defined(_WIN32)
    ASSERT_TRUE(::SetFileAttributesW(std::filesystem::path(path).c_str(),
                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
#else
    ASSERT_EQ(::setxattr(path.c_str(), "user.quellnor", "rewrite", 7, 0), 0) << path;
#endif
}

// Start erases the temporary files whose writer is gone (no lock on them),
// never one a living writer holds, nor anything else: not a file named
// like one without the mark, nor a user's file of a look-alike name, however
// many Starts there are.
TEST_F(SafeWrites, StartErasesOnlyTemporaryFilesNoWriterHolds)
{
    const std::string stale1 = ".quellnor-rewrite-5a1e000000000001.tmp",
                      stale2 = ".quellnor-rewrite-5a1e000000000002.tmp",
                      living = ".quellnor-rewrite-11fe000000000000.tmp",
                      folder = ".quellnor-rewrite-d1e0000000000123.tmp",
                      unmarked = ".quellnor-rewrite-0000000000000abc.tmp";
    const std::string victim = temp.Write("outside/.quellnor-rewrite-0000000000000001.tmp", "OUTSIDE\r\n");
    MarkAsTemporary(Write(stale1, "LEFT BY A KILLED WRITE"));
    MarkAsTemporary(Write("missed/" + stale2, "LEFT BY A KILLED WRITE"));
    MarkAsTemporary(Write(living, "BEING WRITTEN"));
    MarkAsTemporary(victim);
    Write(unmarked, "THE USER'S, NAMED LIKE ONE");
    // The user's own files, of names the program once used.
    const Lines users = {".quellnor-backup", ".quellnor-report", ".quellnor-notes", ".quellnor-Stale1"};
    for (const std::string& name : users)
        Write(name, "THE USER'S");
    Write("missed/.quellnor-Q1AB00", "THE USER'S");
    Write(folder + "/x", "A FOLDER");
    const bool linked = Symlink(victim, In(".quellnor-rewrite-0000000000000002.tmp"));
#if defined(_WIN32)
    // A living writer: its handle shares the file with nobody.
    const HANDLE held = ::CreateFileW(std::filesystem::path(In(living)).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
#else
    ASSERT_TRUE(linked);
    // A marked file of another user is not this user's to erase.
    const std::string others = Write(".quellnor-rewrite-0000000000000def.tmp", "ANOTHER USER'S");
    MarkAsTemporary(others);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    }
    // A living writer: another open file of it holds the lock.
    const int held = ::open(In(living).c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
#else
    ASSERT_EQ(::fcntl(held, F_SETLK, &lock), 0);
#endif
#endif

    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        Review review(contest);
        EXPECT_EQ(review.Start(), "");
        const Lines left = ListFolder(contest);
        EXPECT_EQ(std::count(left.begin(), left.end(), stale1), 0);
        Lines missed = ListFolder(In("missed"));
        std::sort(missed.begin(), missed.end());
        EXPECT_EQ(missed, (Lines{".quellnor-Q1AB00", "q1ab.err", "q5ee.err"}));
        for (const std::string& kept : {living, folder, unmarked})
            EXPECT_EQ(std::count(left.begin(), left.end(), kept), 1) << kept;
        for (const std::string& name : users)
            EXPECT_EQ(Bytes(name), "THE USER'S") << name;
        EXPECT_EQ(Bytes(unmarked), "THE USER'S, NAMED LIKE ONE");
        EXPECT_EQ(std::count(left.begin(), left.end(), ".quellnor-rewrite-0000000000000002.tmp"), linked ? 1 : 0);
        EXPECT_EQ(ReadBytes(victim), "OUTSIDE\r\n");
#if !defined(_WIN32)
        if (root) {
            EXPECT_EQ(Bytes(".quellnor-rewrite-0000000000000def.tmp"), "ANOTHER USER'S");
        }
#endif
    }
#if defined(_WIN32)
    ::CloseHandle(held);
#else
    ::close(held);
#endif
}

} // namespace
