// The block reading of a whole file: the same lines as the classic loop, the
// whole content kept, the file's stamp and a hash that agrees with the hash
// of the file read piece by piece.

#include "platform/file_snapshot.h"
#include "platform/io_error.h"
#include "platform/line_block.h"
#include "platform/text_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using platform::LineBlock;
using testing_support::TempFolder;

std::vector<std::string> LinesOf(const LineBlock& block)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < block.Count(); ++i)
        lines.emplace_back(block.Line(i));
    return lines;
}

// Random files of line ends of every kind, lone LFs, Ctrl-Z and long lines.
std::string RandomBytes(std::mt19937& random, size_t pieces)
{
    static const char* const kPieces[] = {"\r", "\n", "\r\n", "\r\r\n", "\n\r", "\n\n", "QSO: ", "x",
                                          "ab", "\xFF", "\0", " ", "\x1A", "\r\x1A"};
    std::string bytes;
    for (size_t i = 0; i < pieces; ++i) {
        if (random() % 100 == 0)
            bytes.append(random() % 500, 'y');
        else
            bytes.append(kPieces[random() % std::size(kPieces)]);
    }
    return bytes;
}

TEST(LineBlock, GivesTheLinesOfTheClassicLoopAndKeepsEveryByte)
{
    TempFolder folder;
    const std::string kCases[] = {"", "\r", "\r\n", "a", "a\r\n", "a\r\nb", "a\rb\r", "a\nb\r\n", "a\n\r\nb\n",
                                  "\x1A", "a\r\x1A" "b\r\n", "a\r\n\x1A", "\r\n\r\n", "\n", "\r\r", "x\x1A\r\ny"};
    std::mt19937 random(2718);
    std::vector<std::string> files(std::begin(kCases), std::end(kCases));
    for (int round = 0; round < 300; ++round)
        files.push_back(RandomBytes(random, random() % 120));
    for (const std::string& bytes : files) {
        const std::string path = folder.Write("log.cbr", bytes);
        const auto block = LineBlock::Read(path);
        ASSERT_EQ(LinesOf(*block), platform::ReadAllLines(path)) << testing::PrintToString(bytes);
        EXPECT_EQ(block->Bytes(), bytes);
        EXPECT_EQ(LinesOf(*LineBlock::FromBytes(bytes)), LinesOf(*block));
        EXPECT_EQ(block->Hash(), platform::HashFile(path));
        EXPECT_EQ(block->Hash(), platform::HashOf(bytes));
    }
}

TEST(LineBlock, LinesAcrossTheChunksOfLineStarts)
{
    // More lines than one chunk of line starts holds, of varying length.
    std::string bytes;
    std::vector<std::string> expected;
    for (size_t i = 0; i < 150000; ++i) {
        expected.push_back(std::string(i % 7, 'a' + char(i % 26)) + std::to_string(i));
        bytes += expected.back() + (i % 3 == 0 ? "\r" : "\r\n");
    }
    const auto block = LineBlock::FromBytes(bytes);
    EXPECT_EQ(LinesOf(*block), expected);
}

// Blocks read one after another, some let go between reads so that the
// next ones are read into their memory: each holds its own file's lines,
// also while a block read later is alive beside it.
TEST(LineBlock, BlocksReadIntoTheMemoryOfBlocksLetGoKeepTheirOwnLines)
{
    TempFolder folder;
    const auto fileOf = [](size_t lines, char letter) {
        std::string bytes;
        for (size_t i = 0; i < lines; ++i)
            bytes += std::string(i % 5 + 1, letter) + std::to_string(i) + "\r\n";
        return bytes;
    };
    // Lines of each file, and whether the block is let go before the next read.
    const struct {
        size_t lines;
        bool letGo;
    } kReads[] = {{150000, true}, {140000, false}, {2000, true}, {150000, true}, {70000, false}, {3, true}, {0, true}};
    std::vector<std::pair<std::shared_ptr<const LineBlock>, std::string>> kept;
    char letter = 'a';
    for (const auto& read : kReads) {
        SCOPED_TRACE(read.lines);
        const std::string bytes = fileOf(read.lines, letter++);
        const std::string path = folder.Write("log" + std::to_string(kept.size()) + ".cbr", bytes);
        auto block = LineBlock::Read(path);
        ASSERT_EQ(block->Bytes(), bytes);
        ASSERT_EQ(LinesOf(*block), platform::ReadAllLines(path));
        if (!read.letGo)
            kept.emplace_back(std::move(block), path);
        for (const auto& [earlier, earlierPath] : kept) {
            EXPECT_EQ(earlier->Bytes(), testing_support::ReadBytes(earlierPath));
            EXPECT_EQ(LinesOf(*earlier), platform::ReadAllLines(earlierPath));
        }
    }
}

// Each line as the read tells it, with its number.
class RecordingVisitor final : public platform::LineVisitor {
public:
    void Begin(std::uint64_t bytes) override
    {
        ++begun;
        size = bytes;
    }
    void Visit(size_t index, std::string_view line) override
    {
        if (index != lines.size())
            outOfOrder = true;
        lines.emplace_back(line);
    }
    int begun = 0;
    std::uint64_t size = 0;
    bool outOfOrder = false;
    std::vector<std::string> lines;
};

// Files of several of the read's pieces (256 KiB) with a line end of each
// kind, a lone LF or a Ctrl-Z put at and about each piece's end, where the
// lines of a piece are found before the next is read: the lines are the
// classic loop's, and a visitor of the read is told each of them once, in
// order, as the block gives it.
TEST(LineBlock, LinesFoundAsThePiecesComeAreTheClassicLoopsAndTheVisitorsOnes)
{
    TempFolder folder;
    constexpr size_t kPiece = size_t(256) << 10;
    std::mt19937 random(1618);
    std::string base;
    while (base.size() < 3 * kPiece + 1000)
        base += "QSO: 3510 CW 2024-08-03 " + std::to_string(random() % 10000) + std::string(random() % 40, 'x') +
                (random() % 4 == 0 ? "\r" : "\r\n");
    const std::string kInserts[] = {"\r", "\r\n", "\n", "\r\r\n", "\x1A", "\r\x1A", "\n\r"};
    int files = 0;
    for (const size_t piece : {kPiece, 2 * kPiece, 3 * kPiece}) {
        for (int shift = -3; shift <= 2; ++shift) {
            for (const std::string& insert : kInserts) {
                std::string bytes = base;
                bytes.replace(size_t(std::int64_t(piece) + shift), insert.size(), insert);
                // Some files end right after the insert.
                if (random() % 3 == 0)
                    bytes.resize(size_t(std::int64_t(piece) + shift) + insert.size());
                SCOPED_TRACE(testing::Message() << "at " << piece << shift << ", insert "
                                                << testing::PrintToString(insert) << ", size " << bytes.size());
                const std::string path = folder.Write("log" + std::to_string(files++ % 4) + ".cbr", bytes);
                const std::vector<std::string> classic = platform::ReadAllLines(path);
                RecordingVisitor visitor;
                const auto told = LineBlock::Read(path, visitor);
                const auto plain = LineBlock::Read(path);
                ASSERT_EQ(LinesOf(*plain), classic);
                ASSERT_EQ(LinesOf(*told), classic);
                EXPECT_EQ(told->Bytes(), bytes);
                EXPECT_EQ(visitor.begun, 1);
                EXPECT_EQ(visitor.size, bytes.size());
                EXPECT_FALSE(visitor.outOfOrder);
                EXPECT_EQ(visitor.lines, classic);
            }
        }
    }
    // The small files of every kind, told as well.
    for (int round = 0; round < 200; ++round) {
        const std::string bytes = RandomBytes(random, random() % 120);
        const std::string path = folder.Write("small.cbr", bytes);
        RecordingVisitor visitor;
        const auto told = LineBlock::Read(path, visitor);
        ASSERT_EQ(LinesOf(*told), platform::ReadAllLines(path)) << testing::PrintToString(bytes);
        EXPECT_EQ(visitor.lines, LinesOf(*told)) << testing::PrintToString(bytes);
    }
}

// What a user keeps with a block before anyone asks for it is what Derived
// gives; a second Keep changes nothing.
TEST(LineBlock, DerivedGivesWhatWasKept)
{
    const auto block = LineBlock::FromBytes("a\r\nb");
    block->Keep<int>(std::make_shared<const int>(7));
    block->Keep<int>(std::make_shared<const int>(8));
    EXPECT_EQ(block->Derived<int>([](const LineBlock&) { return 9; }), 7);
    EXPECT_EQ(block->Derived<double>([](const LineBlock& b) { return double(b.Count()); }), 2.0);
}

TEST(LineBlock, KnowsItsFileAndRefusesWhatIsNoOrdinaryFile)
{
    TempFolder folder;
    const std::string path = folder.Write("Q1AA.cbr", "QSO: one\r\nQSO: two\r\n");
    const auto block = LineBlock::Read(folder / "q1aa.CBR");
    EXPECT_EQ(block->Path(), path);
    EXPECT_TRUE(block->Stamp() == platform::StampOf(path));
    EXPECT_EQ(block->Count(), 2u);

    try {
        LineBlock::Read(folder / "missing.cbr");
        ADD_FAILURE() << "a missing file was read";
    } catch (const platform::IoError& e) {
        EXPECT_EQ(e.code(), platform::kFileNotFound);
    }
    try {
        LineBlock::Read(folder.MakeFolder("sub"));
        ADD_FAILURE() << "a folder was read";
    } catch (const platform::IoError& e) {
        EXPECT_EQ(e.code(), platform::kAccessDenied);
    }
#if !defined(_WIN32) // no FIFOs in Windows folders
    const std::string fifo = folder / "fifo.cbr";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        LineBlock::Read(fifo);
        ADD_FAILURE() << "a FIFO was read";
    } catch (const platform::IoError& e) {
        EXPECT_EQ(e.code(), platform::kAccessDenied);
    }
#endif
}

// The hash read piece by piece agrees however the pieces are cut, and
// tells contents apart that differ in one byte or in length.
TEST(ContentHash, AgreesOverAnyCutAndTellsNearContentsApart)
{
    std::mt19937 random(31);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(random() % 300, '\0');
        for (char& c : bytes)
            c = char(random());
        platform::ContentHash pieces;
        for (size_t at = 0; at < bytes.size();) {
            const size_t n = std::min(bytes.size() - at, size_t(random() % 70));
            pieces.Add(std::string_view(bytes).substr(at, n));
            at += n;
        }
        ASSERT_EQ(pieces.Value(), platform::HashOf(bytes));
        if (!bytes.empty()) {
            std::string other = bytes;
            other[random() % other.size()] ^= char(1 + random() % 255);
            EXPECT_NE(platform::HashOf(other), platform::HashOf(bytes));
            EXPECT_NE(platform::HashOf(bytes.substr(0, bytes.size() - 1)), platform::HashOf(bytes));
        }
        EXPECT_NE(platform::HashOf(bytes + '\0'), platform::HashOf(bytes));
    }
}

} // namespace
