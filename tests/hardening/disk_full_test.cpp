// Change with the log folder on a full file system: a small tmpfs mounted
// for the test (root only; the test skips itself when it cannot mount).
// The write fails with "I/O error 28" (no space left) and leaves the files
// it could not write byte for byte as they were, with no temporary file.

#include <gtest/gtest.h>

#if defined(_WIN32)

TEST(DiskFull, ChangeGivesIoError28AndKeepsWhatItCouldNotWrite)
{
    GTEST_SKIP() << "no small disk to fill: mounting a tmpfs is POSIX's (injected disk-full faults are tested)";
}

#else

#include "hostile_folder.h"

#include "platform/safe_rewrite.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using namespace hardening;
using testing_support::CrLf;
using testing_support::ListFolder;
using testing_support::ReadBytes;
using testing_support::TempFolder;


struct FullCase {
    const char* label;
    size_t logBytes;    // size of the correspondent log
    size_t missedBytes; // size of the missed list
    size_t freeBytes;   // space left free before Change
    bool logRewritten;  // the log fits, the missed list does not
    bool crOnly = false; // the log's lines end in CR alone: its rewrite is longer
};

void PrintTo(const FullCase& c, std::ostream* os) { *os << c.label; }

class DiskFull : public testing::TestWithParam<FullCase> {
protected:
    void SetUp() override
    {
        mountPoint = temp.MakeFolder("fs");
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=4m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        mounted = true;
    }

    void TearDown() override
    {
        if (mounted)
            ::umount2(mountPoint.c_str(), MNT_DETACH);
    }

    // Fills the file system, then frees `bytes` of it again.
    void FillLeaving(size_t bytes) const
    {
        const std::string filler = mountPoint + "/.filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(65536, 'f');
        off_t size = 0;
        for (;;) {
            const ssize_t put = ::write(fd, block.data(), block.size());
            if (put <= 0)
                break;
            size += put;
        }
        ASSERT_EQ(::ftruncate(fd, size > off_t(bytes) ? size - off_t(bytes) : 0), 0);
        ::close(fd);
    }

    TempFolder temp;
    std::string mountPoint;
    bool mounted = false;
};

TEST_P(DiskFull, ChangeGivesIoError28AndKeepsWhatItCouldNotWrite)
{
    const FullCase& c = GetParam();
    const std::string contest = mountPoint + "/contest";
    auto write = [&](const std::string& name, const std::string& bytes) {
        return temp.Write("fs/contest/" + name, bytes);
    };
    write("q1aa.cbr", CrLf({kHeader, Qso("05", "0702", "Q1AA", "Q2BB", "NIL_"), kEnd}));
    std::vector<std::string> lines = {kHeader, Qso("05", "0705", "Q2BB", "Q1AB", "????")};
    for (size_t size = 0; size < c.logBytes; size += lines.back().size() + 2)
        lines.push_back(Qso("06", "1200", "Q2BB", std::string(1, 'Q').append(std::to_string(lines.size())).append("ZZ"), "_OK_"));
    lines.push_back(kEnd);
    std::string logBytes;
    for (const std::string& line : lines)
        logBytes += line + (c.crOnly ? "\r" : "\r\n");
    write("q2bb.cbr", logBytes);
    const std::string logPath = contest + "/q2bb.cbr";
    std::string missed = "Q2BB\r\n";
    while (missed.size() < c.missedBytes) {
        const std::string number = std::to_string(missed.size());
        missed.append(1, 'Q').append(number).append("ZZ\r\n");
    }
    write("missed/q1ab.err", missed);
    const std::string oldLogBytes = ReadBytes(logPath);

    Review review(contest);
    ASSERT_EQ(review.Start(), "");
    FillLeaving(c.freeBytes);
    EXPECT_EQ(review.Change(1), "I/O error 28");

    if (c.logRewritten) {
        lines[1] = Qso("05", "0705", "Q2BB", "Q1AB", "CALL");
        EXPECT_EQ(ReadBytes(logPath), CrLf(lines));
    } else {
        EXPECT_EQ(ReadBytes(logPath), oldLogBytes);
    }
    EXPECT_EQ(ReadBytes(contest + "/missed/q1ab.err"), missed);
    EXPECT_EQ(ListFolder(contest), (std::vector<std::string>{"missed", "q1aa.cbr", "q2bb.cbr"}));
    EXPECT_EQ(ListFolder(contest + "/missed"), std::vector<std::string>{"q1ab.err"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiskFull,
    testing::Values(FullCase{"no_space_left", 1 << 20, 64, 0, false},
                    FullCase{"room_for_half_the_log", 1 << 20, 64, 512 << 10, false},
                    FullCase{"room_for_the_log_not_the_missed_list", 8 << 10, 1 << 20, 256 << 10, true},
                    // Room for the old log once more, not for the longer new one.
                    FullCase{"cr_only_log_grows_past_the_room_left", 1 << 20, 64, (1 << 20) - (8 << 10), false, true}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace

#endif
