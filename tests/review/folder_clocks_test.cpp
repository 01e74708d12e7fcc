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
// call, a marker early in the line; some files with CR alone, a Ctrl-Z and bytes after it, LF CR pairs,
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
            line.replace(at, from.size(), to);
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
        case 3: line += " " + std::string(20 + random.Next() % 80, 'x'); break;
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
    }
}

} // namespace
