// The folder's clocks read from the files, against the same lines walked one
// by one by the field rules.

#include "review/clock_offset.h"

#include "platform/file_system.h"
#include "platform/text_file.h"
#include "review/qso_fields.h"
#include "support/temp_folder.h"
#include "tools/busted_contest.h"
#include "tools/split_mix64.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The lines of a log changed as logs of real contests come: letters in
// lower case, blanks doubled, tabs, a '#' in a field, long lines, codes in
// lower case or cut, lines cut short, dates that are none, a low byte in a
// call, a marker early in the line, long calls; some files with CR alone, a Ctrl-Z and bytes after it, LF CR pairs,
// no line end after the last line.
void Roughen(const std::string& path, contest::SplitMix64& random)
{
    const std::string bytes = ReadBytes(path);
    std::vector<std::string> lines;
    for (size_t at = 0; at <= bytes.size();) {
        const size_t end = bytes.find("\r\n", at);
        lines.push_back(bytes.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 2;
    }
    auto replaceFirst = [](std::string& line, const std::string& from, const std::string& to) {
        if (const size_t at = line.find(from); at != std::string::npos)
            line = line.substr(0, at) + to + line.substr(at + from.size());
    };
    for (std::string& line : lines) {
        if (line.rfind("QSO:", 0) != 0)
            continue;
        switch (random.Next() % 40) {
        case 0:
            for (char& c : line)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            break;
        case 1:
            replaceFirst(line, " ", "  ");
            replaceFirst(line, "  Q", "   Q");
            break;
        case 2: replaceFirst(line, " ", "\t"); break;
        case 3: line.append(1, ' ').append(20 + random.Next() % 80, 'x'); break;
        case 4: replaceFirst(line, "###", "#"); break;
        case 5: replaceFirst(line, "_OK_", "_ok_"); break;
        case 6: replaceFirst(line, "_OK_", "_OK"); break;
        case 7: line.resize(4 + random.Next() % (line.size() - 3)); break;
        case 8: replaceFirst(line, "QSO: ", "QSO:#"); break;
        case 9:
            replaceFirst(line, " CW ", " cw ");
            replaceFirst(line, " PH ", " Ph ");
            break;
        case 10: line[30] = '\x01'; break;
        case 11: replaceFirst(line, "-0", "/0"); break;
        case 12: replaceFirst(line, " 0", " #"); break;
        case 13: // a marker before the calls, the blanks where they were
            replaceFirst(line, "599 ", "### ");
            replaceFirst(line, "59  ", "##  ");
            break;
        case 14: // a worked call longer than sixteen bytes
            if (const size_t at = line.rfind(" Q"); at != std::string::npos && at > 40)
                line.insert(at + 1, "LONG-CALL-PREFIX/");
            break;
        default: break;
        }
    }
    const unsigned style = unsigned(random.Next() % 6);
    const std::string end = style == 0 ? "\r" : style == 1 ? "\n\r" : "\r\n";
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += lines[i] + (i + 1 < lines.size() || style == 2 ? end : "");
    if (style == 3)
        out.insert(out.size() / 2, "\x1AQSO: after the end of the text\r\n");
    WriteBytes(path, out);
}

// Every figure the clocks give: each log's clock, the log found for each
// own call, the count of each worked call.
std::vector<std::string> Figures(const review::FolderClocks& clocks, const std::set<std::string>& owns,
                                 const std::set<std::string>& worked)
{
    std::vector<std::string> out;
    for (const std::string& call : owns) {
        const review::LogClock* c = clocks.Of(call);
        out.push_back(call + ": " +
                      (c ? c->file + " " + std::to_string(c->known) + " " + std::to_string(c->minutes) + " " +
                               std::to_string(c->qsos) + " " + std::to_string(c->logs)
                         : "none"));
    }
    for (const std::string& call : worked)
        out.push_back(call + " logged " + std::to_string(clocks.Logged(call)));
    return out;
}

// The learning from the files finds each line's fields from lines of the
// same layout met before and reads the calls from the raw bytes: on logs
// of every layout and line end it gives what the field rules give line by
// line, clock for clock and count for count.
TEST(FolderClocks, FromTheFilesAsFromTheFieldRulesLineByLine)
{
    const struct {
        contest::ExchangeKind exchange;
        contest::ContestModes modes;
        bool rough;
    } contests[] = {
        {contest::ExchangeKind::CqZone, contest::ContestModes::Cw, false},
        {contest::ExchangeKind::Serial, contest::ContestModes::Mixed, true},
        {contest::ExchangeKind::StateOrPower, contest::ContestModes::Rtty, true},
    };
    for (const auto& kind : contests) {
        testing_support::TempFolder root;
        const std::string folder = root / "contest";
        contest::RealisticContestOptions options;
        options.exchange = kind.exchange;
        options.modes = kind.modes;
        options.logs = 40;
        options.others = 300;
        options.records = 40;
        options.seed = 17;
        contest::WriteRealisticContest(folder, options);
        contest::SplitMix64 random(5);
        std::vector<std::string> files = platform::ListFiles(folder);
        if (kind.rough)
            for (const std::string& name : files)
                Roughen(platform::JoinPath(folder, name), random);

        std::vector<std::vector<std::string>> lines;
        std::set<std::string> owns, worked;
        for (const std::string& name : files) {
            lines.push_back(platform::ReadAllLines(platform::JoinPath(folder, name)));
            for (const std::string& line : lines.back()) {
                const review::QsoFields f = review::ReadQso(line);
                if (!f.ownCall.empty())
                    owns.insert(std::string(f.ownCall));
                if (!f.workedCall.empty())
                    worked.insert(std::string(f.workedCall));
            }
        }
        review::FolderClocks fromFiles, lineByLine;
        fromFiles.Learn(folder);
        lineByLine.LearnLines(files, lines);
        const std::vector<std::string> a = Figures(fromFiles, owns, worked), b = Figures(lineByLine, owns, worked);
        ASSERT_EQ(a.size(), b.size());
        size_t known = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i], b[i]);
            known += a[i].find(" 1 ") != std::string::npos;
        }
        EXPECT_GT(known, 20u) << "most logs have a clock";
        // Read in pieces that end inside lines, inside CR LF pairs and
        // inside fields, the files give the same.
        for (const size_t piece : {size_t(7), size_t(61), size_t(4096)}) {
            review::FolderClocks inPieces;
            inPieces.Learn(folder, piece);
            EXPECT_EQ(Figures(inPieces, owns, worked), a) << "pieces of " << piece << " bytes";
        }
    }
}

// The logs read on several threads, each into tables of its own, and
// joined in the order of the logs give what one thread gives, figure for
// figure, whatever the count of threads, the piece size and the order in
// which the logs are done; a log that cannot be read among them holds no
// QSO, on every thread count alike.
TEST(FolderClocks, OnSeveralThreadsAsOnOne)
{
    testing_support::TempFolder root;
    const std::string folder = root / "contest";
    contest::RealisticContestOptions options;
    options.exchange = contest::ExchangeKind::Serial;
    options.modes = contest::ContestModes::Mixed;
    options.logs = 120;
    options.others = 400;
    options.records = 60;
    options.seed = 23;
    contest::WriteRealisticContest(folder, options);
    contest::SplitMix64 random(11);
    for (const std::string& name : platform::ListFiles(folder))
        Roughen(platform::JoinPath(folder, name), random);
    // A log much longer than the others, done last whatever thread takes it.
    {
        const std::string first = platform::JoinPath(folder, platform::ListFiles(folder).front());
        const std::string bytes = ReadBytes(first);
        std::string longer;
        for (int i = 0; i < 20; ++i)
            longer += bytes;
        WriteBytes(first, longer);
    }
    // Listed as a file, but every read of it fails (even for root); among
    // the others, after the log in the middle.
    std::string broken;
    {
        const std::vector<std::string> before = platform::ListFiles(folder);
        const std::string& middle = before[before.size() / 2];
        broken = middle.substr(0, middle.rfind('.')) + "-unreadable";
    }
#if defined(__linux__)
    const bool unreadable = ::symlink("/proc/self/mem", platform::JoinPath(folder, broken + ".cbr").c_str()) == 0;
#else
    const bool unreadable = false;
#endif
    const std::vector<std::string> files = platform::ListFiles(folder);
    std::vector<std::vector<std::string>> lines;
    std::set<std::string> owns, worked;
    for (const std::string& name : files) {
        lines.emplace_back();
        try {
            lines.back() = platform::ReadAllLines(platform::JoinPath(folder, name));
        } catch (const std::exception&) {
            EXPECT_EQ(name, broken + ".cbr");
            continue;
        }
        for (const std::string& line : lines.back()) {
            const review::QsoFields f = review::ReadQso(line);
            if (!f.ownCall.empty())
                owns.insert(std::string(f.ownCall));
            if (!f.workedCall.empty())
                worked.insert(std::string(f.workedCall));
        }
    }
    ASSERT_GT(files.size(), review::FolderClocks::kFewLogs);

    review::FolderClocks one;
    one.Learn(folder, review::FolderClocks::kPieceSize, 1);
    EXPECT_EQ(one.Threads(), 1u);
    const std::vector<std::string> figures = Figures(one, owns, worked);
    size_t known = 0;
    for (const std::string& f : figures)
        known += f.find(" 1 ") != std::string::npos;
    EXPECT_GT(known, 80u) << "most logs have a clock";
    review::FolderClocks lineByLine;
    lineByLine.LearnLines(files, lines);
    EXPECT_EQ(Figures(lineByLine, owns, worked), figures);
    if (unreadable) {
        ASSERT_NE(std::find(files.begin(), files.end(), broken + ".cbr"), files.end());
        const review::LogClock* c = one.Of(broken);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->file, broken + ".cbr");
        EXPECT_FALSE(c->known);
        EXPECT_EQ(c->qsos, 0);
    }

    const struct {
        unsigned threads;
        size_t piece;
    } runs[] = {
        {2, review::FolderClocks::kPieceSize}, {3, 61}, {8, review::FolderClocks::kPieceSize}, {8, 4096}, {0, 509},
        {unsigned(files.size()) + 5, 7}};
    for (const auto& run : runs) {
        for (int again = 0; again < 2; ++again) {
            review::FolderClocks many;
            many.Learn(folder, run.piece, run.threads);
            EXPECT_EQ(many.Threads(), run.threads == 0 ? review::FolderClocks::ThreadsFor(files.size())
                                                       : std::min<unsigned>(run.threads, unsigned(files.size())));
            EXPECT_EQ(Figures(many, owns, worked), figures)
                << run.threads << " threads, pieces of " << run.piece << " bytes";
        }
    }
}

} // namespace

namespace {

// Two stations that met many times, once on each of forty bands and
// modes, a few of them logged twice (no counterpart can then be told), and
// a second log with the first's own call: the lines of one pair and of one
// call put together give what the line-by-line walk gives.
TEST(FolderClocks, ManyQsosOfOnePairAndTwoLogsOfOneCall)
{
    testing_support::TempFolder folder;
    const char* freqs[] = {"1810", "3510", "7010", "10110", "14010", "18070", "21010", "24900", "28010", "50100"};
    const char* modes[] = {"CW", "PH", "RY", "DG"};
    auto line = [](const std::string& freq, const std::string& mode, int minute, const std::string& own,
                   const std::string& worked) {
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d", minute / 60 % 24, minute % 60);
        return "QSO: " + std::string(5 - freq.size(), ' ') + freq + " " + mode + " 2024-08-03 " + time + " " + own +
               std::string(14 - own.size(), ' ') + "599 14   " + worked + std::string(14 - worked.size(), ' ') +
               "599 14   ###  _OK_\r\n";
    };
    std::string a = "CALLSIGN: Q1AA\r\n", b = "CALLSIGN: Q2BB\r\n", c = "CALLSIGN: Q3CC\r\n", d = "CALLSIGN: Q1AA\r\n";
    for (int i = 0; i < 40; ++i) {
        const std::string freq = freqs[i % 10], mode = modes[i / 10];
        const int minute = 600 + 3 * i;
        a += line(freq, mode, minute, "Q1AA", "Q2BB");
        if (i < 3)
            a += line(freq, mode, minute + 1, "Q1AA", "Q2BB"); // logged twice
        b += line(freq, mode, minute + 7, "Q2BB", "Q1AA");     // Q2BB's clock 7 minutes ahead
        if (i % 4 == 0) {
            c += line(freq, mode, minute + 200, "Q3CC", "Q2BB");
            b += line(freq, mode, minute + 207, "Q2BB", "Q3CC");
            c += line(freq, mode, minute + 300, "Q3CC", "Q1AA");
            d += line(freq, mode, minute + 300, "Q1AA", "Q3CC");
        }
    }
    folder.Write("q1aa.cbr", a);
    folder.Write("q2bb.cbr", b);
    folder.Write("q3cc.cbr", c);
    folder.Write("q1aa.log", d);
    std::vector<std::string> files = platform::ListFiles(folder.path());
    std::vector<std::vector<std::string>> lines;
    for (const std::string& name : files)
        lines.push_back(platform::ReadAllLines(folder / name));
    review::FolderClocks fromFiles, lineByLine;
    fromFiles.Learn(folder.path());
    lineByLine.LearnLines(files, lines);
    const std::set<std::string> owns = {"Q1AA", "Q2BB", "Q3CC"}, worked = {"Q1AA", "Q2BB", "Q3CC"};
    EXPECT_EQ(Figures(fromFiles, owns, worked), Figures(lineByLine, owns, worked));
    // On several threads, each matching the QSOs of its own calls (one
    // of them none), the two logs of Q1AA put together the same.
    for (unsigned threads : {2u, 3u, 4u}) {
        review::FolderClocks many;
        many.Learn(folder.path(), review::FolderClocks::kPieceSize, threads);
        EXPECT_EQ(many.Threads(), threads);
        EXPECT_EQ(Figures(many, owns, worked), Figures(lineByLine, owns, worked)) << threads << " threads";
    }
    // Q2BB against the others as their first clocks have them: its 37
    // QSOs with Q1AA that are told agree (the three logged twice are not
    // told), those with Q3CC do not.
    ASSERT_NE(fromFiles.Of("Q2BB"), nullptr);
    EXPECT_EQ(fromFiles.Of("Q2BB")->qsos, 37);
    EXPECT_EQ(fromFiles.Of("Q2BB")->logs, 1);
    EXPECT_FALSE(fromFiles.Of("Q2BB")->known);
}

} // namespace
