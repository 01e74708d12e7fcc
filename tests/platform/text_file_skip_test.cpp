// SkipToLineContaining against the loop it stands for: ReadLine, test the
// line, stop at the end. Both readers work on the same file; after each
// skip the line, the result and the reader's state (Eof, the lines that
// follow) must be the same.

#include "platform/io_error.h"
#include "platform/text_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::IoError;
using platform::TextFileReader;
using testing_support::TempFolder;

std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

// The loop, on a reader of its own.
bool LineByLine(TextFileReader& reader, std::string_view needle, std::string& line)
{
    const std::string wanted = Upper(needle);
    do {
        reader.ReadLine(line);
        if (Upper(line).find(wanted) != std::string::npos)
            return true;
    } while (!reader.Eof());
    return false;
}

std::string Shown(std::string_view bytes)
{
    std::ostringstream out;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\')
            out << char(c);
        else
            out << "\\x" << std::hex << int(c) << std::dec;
    }
    return out.str();
}

// Runs the skip and the loop side by side over the whole file, `rounds`
// times skipping, with a plain ReadLine between some of the skips, and
// reports the first difference.
testing::AssertionResult SameAsTheLoop(const std::string& path, size_t bufferSize, std::string_view needle,
                                       std::mt19937& random)
{
    TextFileReader skipping(bufferSize);
    TextFileReader reference;
    skipping.Open(path);
    reference.Open(path);
    std::string got, want;
    for (int step = 0; step < 64; ++step) {
        const bool wantFound = LineByLine(reference, needle, want);
        const bool gotFound = skipping.SkipToLineContaining(needle, got);
        const bool wantEof = reference.Eof();
        const bool gotEof = skipping.Eof();
        if (gotFound != wantFound || got != want || gotEof != wantEof
            || skipping.LinesRead() != reference.LinesRead())
            return testing::AssertionFailure()
                   << "buffer " << bufferSize << ", needle '" << Shown(needle) << "', step " << step
                   << ": skip gave " << gotFound << " '" << Shown(got) << "' eof " << gotEof << " at line "
                   << skipping.LinesRead() << ", the loop " << wantFound << " '" << Shown(want) << "' eof "
                   << wantEof << " at line " << reference.LinesRead();
        if (wantEof && step % 3 == 2)
            break; // past the end a few times, then enough
        if (random() % 4 == 0) {
            const std::string a = skipping.ReadLine();
            const std::string b = reference.ReadLine();
            if (a != b)
                return testing::AssertionFailure() << "buffer " << bufferSize << ", step " << step
                                                   << ": next line '" << Shown(a) << "', the loop's '" << Shown(b)
                                                   << "'";
        }
    }
    // What is left reads the same.
    for (int n = 0; n < 100000; ++n) {
        const std::string a = skipping.ReadLine();
        const std::string b = reference.ReadLine();
        if (a != b || skipping.Eof() != reference.Eof() || skipping.LinesRead() != reference.LinesRead())
            return testing::AssertionFailure() << "buffer " << bufferSize << ": line after the skips '" << Shown(a)
                                               << "', the loop's '" << Shown(b) << "'";
        if (reference.Eof())
            break;
    }
    return testing::AssertionSuccess();
}

// Random files made of the pieces that matter: line ends of every kind,
// the needle in both cases and broken up, near misses, Ctrl-Z, long runs.
std::string RandomFile(std::mt19937& random, size_t pieces)
{
    static const char* const kPieces[] = {
        "\r",    "\n",    "\r\n",  "\r\r\n", "\n\r",   " NIL_", " nil_", " NiL_",  "NIL_",   " NIL",  "IL_",
        " N",    "_",     " ",     "QSO: ",  "###  ",  "_OK_",  " NIx_", " MIL_",  " NIL\r_", "\xCC",  "\xEC",
        "\x0E",  "\0",    "l",     "L",      "ab",     "AB",    "x",      "\xFF",  "n",      "i",     " nIl_"};
    std::string bytes;
    for (size_t i = 0; i < pieces; ++i) {
        const unsigned roll = random() % 1000;
        if (roll == 0)
            bytes.push_back('\x1A');
        else if (roll < 6)
            bytes.append(random() % 300, char('a' + random() % 26)); // a long stretch
        else
            bytes.append(kPieces[random() % std::size(kPieces)]);
    }
    return bytes;
}

TEST(SkipToLineContaining, AgreesWithTheLineLoopOnRandomFiles)
{
    std::mt19937 random(1907);
    const size_t kBuffers[] = {1, 2, 3, 4, 5, 6, 7, 8, 13, 16, 17, 31, 32, 33, 64, 100, 4096,
                               TextFileReader::kDefaultBufferSize};
    const std::string_view kNeedles[] = {" NIL_", " nil_", "NIL_", "_", "L", "ab", " NIL_ ", "QSO: 7",
                                         "", "\r", " N\nI", "x\x1A", "LONG NEEDLE THAT IS RARELY SEEN"};
#if defined(_WIN32)
    // The search is the same code on every system and runs all 400 rounds
    // where it is built natively; under Wine each read of the tiny buffers
    // is a call into Wine's server, so the Windows build checks its reads
    // with fewer.
    constexpr int kRounds = 25;
#else
    constexpr int kRounds = 400;
#endif
    TempFolder folder;
    for (int round = 0; round < kRounds; ++round) {
        const std::string path = folder.Write("log", RandomFile(random, random() % 200));
        for (const size_t buffer : kBuffers)
            for (const std::string_view needle : kNeedles)
                ASSERT_TRUE(SameAsTheLoop(path, buffer, needle, random)) << "round " << round;
    }
}

// The needle and the line ends put at every offset around the ends of
// small buffers: a needle split over two reads, the CR before the line as
// the buffer's last byte with its LF in the next read, a Ctrl-Z right
// after.
TEST(SkipToLineContaining, MatchesAndLineEndsAtEveryBufferOffset)
{
    std::mt19937 random(805);
    TempFolder folder;
    const char* const kEnds[] = {"", "\r", "\r\n", "\r\n\r\n", "\r\x1A", "\x1A", "\r\n\x1A", "\n"};
    const size_t kBuffers[] = {5, 6, 8, 11, 16};
    // Each file written once for every buffer whose first three buffers'
    // worth of offsets it falls in (the files are what a slow file system
    // pays for, under Wine most of all).
    for (size_t offset = 0; offset < 3 * 16; ++offset) {
        for (const char* end : kEnds) {
            for (const char* before : {"", "\r", "\r\n", "\n", "ab\r\n"}) {
                // A line of filler, a line that ends at the offset, the
                // record line, and what follows.
                std::string bytes = "QSO: first line\r\n";
                bytes.append(offset, 'y');
                bytes += before;
                bytes += "QSO: 7010 CW x NIL_" + std::string(end) + "QSO: last\r\n";
                const std::string path = folder.Write("log", bytes);
                for (const size_t buffer : kBuffers) {
                    if (offset >= 3 * buffer)
                        continue;
                    ASSERT_TRUE(SameAsTheLoop(path, buffer, " NIL_", random))
                        << "buffer " << buffer << " offset " << offset << " before '" << Shown(before) << "' end '"
                        << Shown(end) << "'";
                    // No match anywhere: the reader must stop at the end.
                    ASSERT_TRUE(SameAsTheLoop(path, buffer, " NOT THERE_", random))
                        << "buffer " << buffer << " offset " << offset;
                }
            }
        }
    }
}

// The search finds a Ctrl-Z in its own pass over the bytes it reads: one
// put at every place of a text long enough for each width of that pass
// (64, 32 and 16 bytes a step, then the last places one by one), before,
// inside and after the record's line, with a large buffer and with small
// ones whose later reads it also meets.
TEST(SkipToLineContaining, CtrlZAtEveryPlaceOfTheText)
{
    std::mt19937 random(1708);
    TempFolder folder;
    std::string text;
    for (int n = 0; n < 5; ++n)
        text += "QSO:  7010 CW 2024-08-03 150" + std::to_string(n) + " Q1AA 599 001 Q2BB 599 010  ###  _OK_\r\n";
    text += "QSO:  7010 CW 2024-08-03 1506 Q1AA 599 001 Q3CC 599 010  ###  NIL_\r\n";
    text += "QSO:  7010 CW 2024-08-03 1507 Q1AA 599 001 Q4DD 599 010  ###  NIL_\r\nEND";
    for (size_t place = 0; place <= text.size(); ++place) {
        std::string bytes = text;
        bytes.insert(place, 1, '\x1A');
        const std::string path = folder.Write("log", bytes);
        for (const size_t buffer : {size_t(7), size_t(100), TextFileReader::kDefaultBufferSize})
            ASSERT_TRUE(SameAsTheLoop(path, buffer, " NIL_", random)) << "Ctrl-Z at " << place;
    }
}

TEST(SkipToLineContaining, LinesLongerThanTheBuffer)
{
    std::mt19937 random(2007);
    TempFolder folder;
    const std::string longLine(5000, 'q');
    for (const char* tail : {"", " NIL_", " nil_ more"}) {
        const std::string bytes =
            "A\r\n" + longLine + tail + "\r\n" + longLine + "\r\n" + std::string(300, 'z') + " NIL_\r\nEND";
        const std::string path = folder.Write("long", bytes);
        for (const size_t buffer : {7, 64, 1000, 4999, 5000, 5001, 5004, 5005, 6000})
            ASSERT_TRUE(SameAsTheLoop(path, buffer, " NIL_", random)) << "tail '" << tail << "'";
    }
}

TEST(SkipToLineContaining, StopsAtTheRecordAndAtTheEnd)
{
    TempFolder folder;
    TextFileReader reader(8);
    std::string line;

    reader.Open(folder.Write("a", "QSO: 1 ###  _OK_\r\nQSO: 2 ###  nil_\r\nQSO: 3\r\n\r\n"));
    EXPECT_TRUE(reader.SkipToLineContaining(" NIL_", line));
    EXPECT_EQ(line, "QSO: 2 ###  nil_");
    EXPECT_FALSE(reader.Eof());
    EXPECT_FALSE(reader.SkipToLineContaining(" NIL_", line));
    EXPECT_EQ(line, ""); // the empty line after two final breaks is the last
    EXPECT_TRUE(reader.Eof());
    EXPECT_FALSE(reader.SkipToLineContaining(" NIL_", line));
    EXPECT_EQ(line, "");

    // Nothing after a Ctrl-Z is read, however often the search runs on.
    reader.Open(folder.Write("b", "QSO: 1\r\nQSO: 2\x1A NIL_\r\n NIL_"));
    EXPECT_FALSE(reader.SkipToLineContaining(" NIL_", line));
    EXPECT_EQ(line, "QSO: 2");
    EXPECT_TRUE(reader.Eof());
    EXPECT_FALSE(reader.SkipToLineContaining(" NIL_", line));
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_TRUE(reader.Eof());

    // A lone LF is part of the line; the LF after a CR is not.
    reader.Open(folder.Write("c", "x\n NIL_\r\n NIL_ y"));
    EXPECT_TRUE(reader.SkipToLineContaining(" NIL_", line));
    EXPECT_EQ(line, "x\n NIL_");
    EXPECT_TRUE(reader.SkipToLineContaining(" NIL_", line));
    EXPECT_EQ(line, " NIL_ y");
    EXPECT_TRUE(reader.Eof());
}

TEST(SkipToLineContaining, WithNoFileOpenIsIoError104)
{
    TextFileReader reader;
    std::string line;
    try {
        reader.SkipToLineContaining(" NIL_", line);
        ADD_FAILURE() << "SkipToLineContaining without an open file";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), 104);
    }
}

} // namespace
