// Huge files: a 100 MB file whose lines end in LF alone (one single line),
// scanned and shown in one pass, and a missed list of hundreds of thousands
// of entries. The figures printed are for reading, not checked: the test
// only has to finish within its timeout, which a quadratic pass would not.

#include "hostile_folder.h"

#include "platform/text_file.h"
#include "review/log_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace {

using namespace hardening;
using testing_support::CrLf;
using testing_support::ReadBytes;
using testing_support::TempFolder;

const std::string kRecord = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_");

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Writes `megabytes` MB of NIL records each ended by LF alone; gives the size.
size_t WriteLfOnlyFile(const std::string& path, size_t megabytes)
{
    std::string chunk;
    while (chunk.size() < (1u << 20))
        chunk += kRecord + "\n";
    std::ofstream out(testing_support::FsPath(path), std::ios::binary | std::ios::trunc);
    size_t size = 0;
    for (size_t i = 0; i < megabytes && out.write(chunk.data(), std::streamsize(chunk.size())); ++i)
        size += chunk.size();
    return out.flush() ? size : 0;
}

class HugeFiles : public testing::Test {
protected:
    TempFolder folder;
};

// The reader takes a one-line file in time proportional to its size: the
// rate for 100 MB is printed beside the rate for 10 MB.
TEST_F(HugeFiles, OneLineOf100MegabytesIsReadInOnePass)
{
    for (size_t megabytes : {10, 100}) {
        const size_t size = WriteLfOnlyFile(folder / "one.log", megabytes);
        const auto begin = std::chrono::steady_clock::now();
        const std::vector<std::string> lines = platform::ReadAllLines(folder / "one.log");
        const double seconds = Seconds(begin);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].size(), size);
        std::printf("one line of %zu MB read in %.3f s (%.0f MB/s)\n", megabytes, seconds, double(megabytes) / seconds);
    }
}

// As the log being scanned, the one line is the record: shown whole in the
// top line, its correspondent found from its first fields; the walk then
// goes on to the end.
TEST_F(HugeFiles, OneLineOf100MegabytesIsScannedAsOneRecord)
{
    const size_t size = WriteLfOnlyFile(folder / "q1aa.log", 100);
    const std::vector<std::string> lines = {kHeader, Qso("05", "0705", "Q2BB", "Q1AB", "????"), kEnd};
    folder.Write("q2bb.cbr", CrLf(lines));

    Review review(folder.path());
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(review.Start(), "");
    std::printf("100 MB one-line log scanned to its record in %.3f s\n", Seconds(begin));
    const std::string top = review.view.topLine.Text();
    EXPECT_EQ(top.size(), size);
    EXPECT_EQ(top.substr(0, kRecord.size() + 1), kRecord + "\n");
    EXPECT_EQ(review.state.CorrCall, "q2bb");
    EXPECT_EQ(review.LogList(), lines);
    EXPECT_EQ(review.NextNil(), "");
    EXPECT_TRUE(review.Completed());
}

// As a correspondent log, the one line is the log list's only entry and is
// selected; Change re-marks its first physical line and writes every byte
// from the first LF on back as it was.
TEST_F(HugeFiles, OneLineOf100MegabytesAsTheCorrespondentLog)
{
    WriteLfOnlyFile(folder / "big.log", 100);
    const std::string old = ReadBytes(folder / "big.log");
    folder.Write("q1aa.cbr", CrLf({kHeader, Qso("05", "0702", "Q1AA", "BIG", "NIL_"), kEnd}));
    folder.Write("missed/q2bb.err", "BIG\r\nQ9ZZ\r\n");

    Review review(folder.path());
    // big.log is walked first: its record names Q2BB, which sent no log.
    EXPECT_EQ(review.Start(), "File not found");
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(review.NextNil(), "");
    std::printf("100 MB one-line correspondent log loaded in %.3f s\n", Seconds(begin));
    ASSERT_EQ(review.LogList().size(), 1u);
    EXPECT_EQ(review.view.logList.SelectedIndex(), 0);

    ASSERT_EQ(review.Change(0), "");
    const std::string changed = kRecord.substr(0, kRecord.find("### ")) + "###  CALL";
    const std::string expected = changed + old.substr(old.find('\n')) + "\r\n";
    EXPECT_TRUE(ReadBytes(folder / "big.log") == expected); // no 100 MB printed when it fails
    EXPECT_EQ(ReadBytes(folder / "missed/q2bb.err"), "Q9ZZ\r\n");
}

// A missed list of 400,000 entries, half of them the call to remove: the
// entries are removed in one pass, not one search and one shift each.
TEST_F(HugeFiles, MissedListOfHundredsOfThousandsOfEntries)
{
    constexpr int kEntries = 400000;
    folder.Write("q1aa.cbr", CrLf({kHeader, Qso("05", "0702", "Q1AA", "Q2BB", "NIL_"), kEnd}));
    folder.Write("q2bb.cbr", CrLf({kHeader, Qso("05", "0705", "Q2BB", "Q1AB", "????"), kEnd}));
    std::string missed, kept;
    for (int i = 0; i < kEntries; ++i) {
        const std::string entry = i % 2 ? std::string("q2bb") : std::string(1, 'Q').append(std::to_string(i)).append("ZZ");
        missed += entry + "\r\n";
        if (i % 2 == 0)
            kept += review::UpperCase(entry) + "\r\n";
    }
    folder.Write("missed/q1ab.err", missed);

    Review review(folder.path());
    ASSERT_EQ(review.Start(), "");
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(review.Change(1), "");
    std::printf("missed list of %d entries corrected in %.3f s\n", kEntries, Seconds(begin));
    EXPECT_EQ(ReadBytes(folder / "missed/q1ab.err"), kept);
}

} // namespace
