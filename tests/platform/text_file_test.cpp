#include "platform/io_error.h"
#include "platform/text_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;
using platform::IoError;
using platform::ReadAllLines;
using platform::TextFileReader;
using testing_support::TempFolder;
using Lines = std::vector<std::string>;

// The reader's own buffer; files are laid out around its boundary.
constexpr size_t kReaderBuffer = 256 * 1024;

struct ReadCase {
    const char* label;
    std::string bytes;
    Lines lines;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class WholeFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(WholeFileRead, SplitsLinesAsTheClassicLoopDoes)
{
    TempFolder folder;
    const std::string path = folder.Write("log.cbr", GetParam().bytes);
    EXPECT_EQ(ReadAllLines(path), GetParam().lines);
}

// Every byte but CR and Ctrl-Z, NUL and lone LF included.
std::string AllOrdinaryBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != 0x1A)
            bytes.push_back(char(b));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, WholeFileRead,
    testing::Values(ReadCase{"Empty", "", {""}},
                    ReadCase{"CtrlZFirst", "\x1A" "A\r\nB\r\n", {""}},
                    ReadCase{"CrOnly", "A\rB\rC", {"A", "B", "C"}},
                    ReadCase{"LfOnlyIsOneLine", "A\nB\nC\n", {"A\nB\nC\n"}},
                    ReadCase{"CrLf", "A\r\nB\r\nC", {"A", "B", "C"}},
                    ReadCase{"OneFinalBreak", "A\r\nB\r\n", {"A", "B"}},
                    ReadCase{"TwoFinalBreaks", "A\r\nB\r\n\r\n", {"A", "B", ""}},
                    ReadCase{"FinalCrOnly", "A\r", {"A"}},
                    ReadCase{"OnlyABreak", "\r\n", {""}},
                    ReadCase{"OnlyTwoBreaks", "\r\n\r\n", {"", ""}},
                    ReadCase{"EmptyLineInside", "A\r\n\r\nB", {"A", "", "B"}},
                    ReadCase{"CrCrLf", "A\r\r\nB", {"A", "", "B"}},
                    ReadCase{"LfBeforeCrBelongsToTheLine", "A\n\rB", {"A\n", "B"}},
                    ReadCase{"LfCrLf", "A\r\n\nB\r\n", {"A", "\nB"}},
                    ReadCase{"CtrlZInTheMiddle", "A\r\nB\x1A\r\nC", {"A", "B"}},
                    ReadCase{"CtrlZAfterBreak", "A\r\n\x1A" "B", {"A"}},
                    ReadCase{"CtrlZAfterTwoBreaks", "A\r\n\r\n\x1A", {"A", ""}},
                    ReadCase{"CtrlZBeforeLf", "A\r\x1A\nB", {"A"}},
                    ReadCase{"AllOtherBytesKept", AllOrdinaryBytes(), {AllOrdinaryBytes()}},
                    ReadCase{"NulAndHighBytes", "\0\xB9\xE6\xFF\r\n\x80\0"s, {"\0\xB9\xE6\xFF"s, "\x80\0"s}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

TEST(TextFileReader, EndTestDoesNotSkipLineEndsAndReadingAtTheEndGivesEmpty)
{
    TempFolder folder;
    TextFileReader reader;

    reader.Open(folder.Write("a", "A\r\n\r\n"));
    EXPECT_FALSE(reader.Eof());
    EXPECT_EQ(reader.ReadLine(), "A");
    EXPECT_FALSE(reader.Eof()); // a line break is still there
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_TRUE(reader.Eof());
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_TRUE(reader.Eof());
    reader.Close();

    // A Ctrl-Z is never read past, however often one reads.
    reader.Open(folder.Write("b", "A\x1A" "B\r\nC"));
    EXPECT_EQ(reader.ReadLine(), "A");
    EXPECT_TRUE(reader.Eof());
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_TRUE(reader.Eof());
    reader.Close();

    reader.Open(folder.Write("c", ""));
    EXPECT_TRUE(reader.Eof());
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_TRUE(reader.Eof());

    // Opening another file starts that one at its first line.
    reader.Open(folder.Write("d", "X\rY"));
    EXPECT_EQ(reader.ReadLine(), "X");
    EXPECT_EQ(reader.ReadLine(), "Y");
    EXPECT_TRUE(reader.Eof());
}

TEST(TextFileReader, ReadingWithNoFileOpenIsIoError104)
{
    TextFileReader reader;
    for (int round = 0; round < 2; ++round) {
        try {
            reader.ReadLine();
            ADD_FAILURE() << "ReadLine without an open file";
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), 104);
            EXPECT_STREQ(e.what(), "I/O error 104");
        }
        try {
            reader.Eof();
            ADD_FAILURE() << "Eof without an open file";
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), 104);
        }
        // Once more after a file has been opened and closed again.
        TempFolder folder;
        reader.Open(folder.Write("a", "A"));
        reader.Close();
    }
}

// A line break (and a Ctrl-Z) placed at every offset around the end of the
// reader's buffer.
class BufferBoundary : public testing::TestWithParam<long> {};

TEST_P(BufferBoundary, LineEndSplitAcrossTheBufferIsOneLineEnd)
{
    const size_t at = size_t(long(kReaderBuffer) + GetParam()); // offset of the CR
    const std::string first(at, 'x');
    TempFolder folder;
    EXPECT_EQ(ReadAllLines(folder.Write("crlf", first + "\r\nB\r\n")), (Lines{first, "B"}));
    EXPECT_EQ(ReadAllLines(folder.Write("cr", first + "\rB")), (Lines{first, "B"}));
    EXPECT_EQ(ReadAllLines(folder.Write("crlflf", first + "\r\n\nB")), (Lines{first, "\nB"}));
    EXPECT_EQ(ReadAllLines(folder.Write("ctrlz", first + "\x1A\r\nB")), (Lines{first}));
    EXPECT_EQ(ReadAllLines(folder.Write("end", first + "\r\n")), (Lines{first}));
    EXPECT_EQ(ReadAllLines(folder.Write("end2", first + "\r\n\r\n")), (Lines{first, ""}));
}

INSTANTIATE_TEST_SUITE_P(Offsets, BufferBoundary, testing::Values(-2L, -1L, 0L, 1L));

TEST(TextFileReader, LineLongerThanTheBuffer)
{
    std::string longLine(2 * kReaderBuffer + 17, 'q');
    for (size_t i = 0; i < longLine.size(); i += 997)
        longLine[i] = '\n'; // lone LFs are ordinary bytes
    TempFolder folder;
    EXPECT_EQ(ReadAllLines(folder.Write("long", "A\r\n" + longLine + "\r\nEND")), (Lines{"A", longLine, "END"}));
}

// The reader against a byte-by-byte reading of random files of several
// buffers, whose CR, LF and CR LF fall anywhere.
TEST(TextFileReader, AgreesWithByteByByteReadingOnLargeFiles)
{
    std::mt19937 random(20070805);
    const char alphabet[] = {'\r', '\n', 'a', 'Q', ' ', '\0', '\xB9', '\xFF'};
    TempFolder folder;
    for (int round = 0; round < 4; ++round) {
        std::string bytes(3 * kReaderBuffer + random() % 1000, ' ');
        for (char& c : bytes)
            c = alphabet[random() % sizeof alphabet];
        if (round == 3)
            bytes[bytes.size() - 1000] = '\x1A';

        Lines expected{""};
        for (size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
            if (bytes[i] != '\r') {
                expected.back().push_back(bytes[i]);
                continue;
            }
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            if (i + 1 < bytes.size() && bytes[i + 1] != '\x1A')
                expected.emplace_back();
        }
        const Lines got = ReadAllLines(folder.Write("random", bytes));
        ASSERT_EQ(got.size(), expected.size()) << "round " << round;
        EXPECT_TRUE(got == expected) << "round " << round;
    }
}

// The offsets at which the lines of `bytes` begin, as the reader splits
// them: after each CR, and after an LF right after it; none after a Ctrl-Z.
std::vector<size_t> LineStarts(const std::string& bytes)
{
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
        if (bytes[i] != '\r')
            continue;
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        if (i + 1 < bytes.size() && bytes[i + 1] != '\x1A')
            starts.push_back(i + 1);
    }
    return starts;
}

// The lines read from where the reader stands to the end.
Lines ReadRest(TextFileReader& reader)
{
    Lines rest;
    while (!reader.Eof())
        rest.push_back(reader.ReadLine());
    return rest;
}

// A reader set at a line's offset reads on as one that read every line
// before it: the same lines, the same line numbers, whatever it read
// before (nothing, every line: a seek backwards, a few lines: backwards or
// forwards), with the line in its buffer or not.
TEST(TextFileReader, SetAtALineReadsOnAsFromTheFirstLine)
{
    const std::string longLine(700, 'L');
    const std::vector<std::string> files{
        "A\r\nBB\r\nCCC\r\nD NIL_\r\nE\r\n",
        "A\rB\n\rC\r\n\r\n\rD NIL_\r",
        "1\r\n" + longLine + "\r\n3 nil_\r\n4\r\n" + longLine + "\r\n6",
        "x\r\ny NIL_\r\nz\r\n\x1A" "after\r\n",
    };
    TempFolder folder;
    for (size_t f = 0; f < files.size(); ++f) {
        const std::string path = folder.Write("log" + std::to_string(f), files[f]);
        const Lines all = ReadAllLines(path);
        const std::vector<size_t> starts = LineStarts(files[f]);
        ASSERT_EQ(starts.size(), all.size()) << f;
        for (const size_t buffer : {size_t(1), size_t(3), size_t(8), size_t(64), kReaderBuffer}) {
            for (size_t read = 0; read <= all.size(); ++read) {
                for (size_t k = 0; k < starts.size(); ++k) {
                    const std::string where = "file " + std::to_string(f) + ", buffer " + std::to_string(buffer) +
                                              ", " + std::to_string(read) + " lines read, set at line " +
                                              std::to_string(k + 1);
                    TextFileReader reader(buffer);
                    reader.Open(path);
                    for (size_t r = 0; r < read; ++r)
                        reader.ReadLine();
                    reader.SeekToLine(starts[k], k);
                    EXPECT_EQ(reader.LinesRead(), k) << where;
                    EXPECT_EQ(ReadRest(reader), Lines(all.begin() + std::ptrdiff_t(k), all.end())) << where;
                    EXPECT_EQ(reader.LinesRead(), all.size()) << where;
                    // And the search that passes over lines counts them on.
                    reader.SeekToLine(starts[k], k);
                    std::string line;
                    size_t nil = k;
                    while (nil < all.size() && all[nil].find(" NIL_") == std::string::npos &&
                           all[nil].find(" nil_") == std::string::npos)
                        ++nil;
                    EXPECT_EQ(reader.SkipToLineContaining(" nil_", line), nil < all.size()) << where;
                    if (nil < all.size()) {
                        EXPECT_EQ(line, all[nil]) << where;
                        EXPECT_EQ(reader.LinesRead(), nil + 1) << where;
                    }
                    reader.Close();
                }
            }
        }
    }
}

TEST(TextFileReader, TwoReadersOfOneFileKeepTheirOwnPlace)
{
    TempFolder folder;
    const std::string path = folder.Write("log", "1\r\n2\r\n3\r\n");
    TextFileReader a, b;
    a.Open(path);
    EXPECT_EQ(a.ReadLine(), "1");
    b.Open(path);
    EXPECT_EQ(b.ReadLine(), "1");
    EXPECT_EQ(a.ReadLine(), "2");
    EXPECT_EQ(b.ReadLine(), "2");
    EXPECT_EQ(b.ReadLine(), "3");
    EXPECT_TRUE(b.Eof());
    EXPECT_FALSE(a.Eof());
}

} // namespace
