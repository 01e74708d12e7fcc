// The entry times of a block, and the positioning and the likely matches
// that use them: the same entry and the same marks as the plain pass over
// the lines, on logs in and out of time order.

#include "tools/busted_contest.h"

#include "platform/line_block.h"
#include "review/cabrillo_time.h"
#include "review/clock_offset.h"
#include "review/entry_times.h"
#include "review/likely_match.h"
#include "review/line_sequence.h"
#include "review/log_line.h"
#include "review/positioning.h"
#include "review/qso_fields.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using review::EntryTimes;

TEST(EntryTimes, OneForEachLineOfTheBlock)
{
    // 2024-08-03 is day 19938 since 1970-01-01.
    constexpr std::int32_t kDay = 19938 * 1440;
    struct Case {
        const char* line;
        std::int32_t time;
    } const cases[] = {
        {"QSO:  3510 CW 2024-08-03 1200 Q1AA          599 001    Q2BB          599 002", kDay + 720},
        {"QSO: 3510 CW 2024-08-03 0000 Q1AA 599 001 Q2BB 599 002", kDay},
        {"QSO: 3510 CW 2024-08-04 2359 Q1AA 599 001 Q2BB 599 002 ###  _OK_", kDay + 1440 + 1439},
        {"QSO: 3510 CW  \t2024-08-03 \t 0959 Q1AA 599 001 Q2BB 599 002", kDay + 599},
        // The first fields in the first 40 characters or not: the same.
        {"QSO: 3510      CW      2024-08-03         1200 Q1AA 599 001 Q2BB 599 002", kDay + 720},
        // A lone LF is an ordinary character of the line.
        {"QSO: 3510 CW 2024-08-03 1200 Q1AA 599\nQSO: 3510 CW 2024-08-03 1300 Q1AA", kDay + 720},
        {"QSO: 3510 CW 2024-08-03 1200\nQSO: 3510 CW 2024-08-03 1300 Q1AA", EntryTimes::kUnread},
        // Fields as the rules take them: a tab is no blank, the field
        // after the first eight characters is dropped, the last field
        // needs a blank after it.
        {"QSO: 3510\tCW 2024-08-03 0959 Q1AA 599 001 Q2BB 599 002", EntryTimes::kUnread},
        {"QSO:                         3510 CW 2024-08-03 1200 Q1AA 599 001 Q2BB 599 002", EntryTimes::kUnread},
        {"QSO: 3510 CW 2024-08-03 1200", EntryTimes::kUnread},
        {"START-OF-LOG: 3.0", EntryTimes::kNotQso},
        {"", EntryTimes::kNotQso},
        {"qso: 3510 CW 2024-08-03 1200 Q1AA 599 001 Q2BB 599 002", EntryTimes::kNotQso},
        {"QSO;3510 CW 2024-08-03 1200 Q1AA 599 001 Q2BB 599 002", EntryTimes::kNotQso},
        {"QSO:", EntryTimes::kUnread},
        {"QSO: 3510 CW 2024-08-03", EntryTimes::kUnread},
        {"QSO: 3510 CW 2024-8-3 1200 Q1AA 599 001 Q2BB 599 002", EntryTimes::kUnread},
        {"QSO: 3510 CW 2024-02-30 1200 Q1AA 599 001 Q2BB 599 002", EntryTimes::kUnread},
        {"QSO: 3510 CW 2024-08-03 2400 Q1AA 599 001 Q2BB 599 002", EntryTimes::kUnread},
        {"QSO: 3510 CW 2024-08-03 12000 Q1AA 599 001 Q2BB 599 002", EntryTimes::kUnread},
        {"QSO: 3510 CW 9999-12-31 2359 Q1AA 599 001 Q2BB 599 002", EntryTimes::kUnread}, // beyond 32 bits
    };
    testing_support::TempFolder folder;
    std::string bytes;
    for (const Case& c : cases)
        bytes += std::string(c.line) + "\r\n";
    const auto block = platform::LineBlock::Read(folder.Write("q2bb.cbr", bytes));
    const EntryTimes& times = EntryTimes::Of(*block);
    ASSERT_EQ(times.Count(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(times.At(i), cases[i].time) << cases[i].line;
    EXPECT_EQ(&EntryTimes::Of(*block), &times) << "made once for the block";
}

std::vector<std::string> LinesOf(const platform::LineBlock& block)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < block.Count(); ++i)
        lines.emplace_back(block.Line(i));
    return lines;
}

// The time of a line by the plain field rules, read with nothing kept
// from the line before.
std::int32_t PlainTimeOf(std::string_view line)
{
    if (!review::IsQsoLine(line))
        return EntryTimes::kNotQso;
    review::FieldWalk walk(line);
    const review::WhenFields when = review::ReadWhen(walk);
    const std::int64_t moment = review::Moment(when.date, when.time);
    return moment < 0 || moment > INT32_MAX ? EntryTimes::kUnread : std::int32_t(moment);
}

// Each line the layout of the line before with one thing changed, where a
// time taken from the layout of the line before goes wrong: the time of
// every line is the one the plain rules give it.
TEST(EntryTimes, OfLinesThatChangeTheLayoutOfTheLineBeforeAreThePlainRulesOnes)
{
    std::mt19937 random(4242);
    const auto pick = [&](std::initializer_list<const char*> from) {
        return std::string(from.begin()[random() % from.size()]);
    };
    const auto digits = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += char('0' + random() % 10);
        return s;
    };
    std::string freq = "3510", mode = "CW", date = "2024-08-03", time = "1200", gap = " ";
    std::string bytes;
    std::vector<std::string> written;
    for (int n = 0; n < 20000; ++n) {
        // Most lines change only their time, as in a log.
        switch (random() % 24) {
        case 0: freq = pick({"7", "14025", "3510", "144", "1296000", "50", "21000.5"}); break;
        case 1: mode = pick({"CW", "PH", "RY", "DG", "FM", "cw", "", "C\tW"}); break;
        case 2:
            date = pick({"2024-08-04", "2024-08-03", "1969-12-31", "1970-01-01", "9999-12-31", "2038-01-19",
                         "2024-02-30", "2024-8-3", "2024-08-0a", "2024_08_03", "20240803", "2024-08-031", ""});
            break;
        case 3: time = pick({"", "12", "120", "12000", "2400", "1260", "12a0", "1 00", "12:0", "/200", ":959"}); break;
        case 4: time = digits(4); break;
        case 5: gap = pick({" ", "  ", "\t", " \t", "   ", "\x01"}); break;
        case 6: date = "20" + digits(2) + "-" + pick({"01", "02", "07", "12", "13", "00"}) + "-" + digits(2); break;
        case 7:
        case 8:
        case 9:
        case 10: // back to a line that reads
            freq = pick({"7025", "14025", "3510"});
            mode = "CW";
            date = pick({"2024-08-03", "2024-08-04"});
            gap = " ";
            time = pick({"0", "1"}) + digits(3);
            break;
        default: time = pick({"0", "1", "2"}) + digits(3); break;
        }
        std::string line;
        switch (random() % 40) {
        case 0: line = "START-OF-LOG: 3.0"; break;
        case 1: line = "QSO: " + freq + " " + mode; break;
        case 2: line = "qso: " + freq + " " + mode + " " + date + " " + time + " Q1AA 599 001 Q2BB 599 002"; break;
        case 3: line = "QSO: " + freq + " " + mode + " " + date + " " + time; break;
        case 4: line = "QSO: " + freq + " " + mode + " " + date + " " + time + "   "; break;
        case 5: line = "QSO:" + freq + gap + mode + " " + date + gap + time + " Q1AA"; break;
        default:
            line = "QSO: " + freq + gap + mode + " " + date + gap + time + " Q1AA          599 001    Q2BB" +
                   std::string(random() % 12, ' ') + "599 002";
            break;
        }
        // A line cut anywhere.
        if (random() % 50 == 0)
            line.resize(random() % (line.size() + 1));
        written.push_back(line);
        bytes += line + "\r\n";
    }
    testing_support::TempFolder folder;
    const std::string path = folder.Write("q2bb.cbr", bytes);
    const auto read = EntryTimes::ReadBlock(path); // the times made as the line ends are found
    const auto block = platform::LineBlock::Read(path);
    const EntryTimes& made = EntryTimes::Of(*block); // the times made over the block's lines
    const EntryTimes& inRead = EntryTimes::Of(*read);
    ASSERT_EQ(LinesOf(*read), written);
    ASSERT_EQ(made.Count(), written.size());
    ASSERT_EQ(inRead.Count(), written.size());
    size_t moments = 0, unread = 0;
    for (size_t i = 0; i < written.size(); ++i) {
        const std::int32_t plain = PlainTimeOf(written[i]);
        EXPECT_EQ(inRead.At(i), plain) << "line " << i << ": '" << written[i] << "' after '"
                                       << (i > 0 ? written[i - 1] : "") << "'";
        EXPECT_EQ(made.At(i), plain) << "line " << i << ": '" << written[i] << "'";
        moments += EntryTimes::IsMoment(plain);
        unread += plain == EntryTimes::kUnread;
    }
    // Both kinds are many: the comparison is no empty one.
    EXPECT_GT(moments, written.size() / 4);
    EXPECT_GT(unread, written.size() / 10);
}

// The correspondent's log as it may come: QSO lines out of time order,
// header lines among them, QSO lines without a time, two lines joined by a
// lone LF.
std::string Disorder(const std::vector<std::string>& lines, std::mt19937& random)
{
    std::vector<std::string> out = lines;
    std::vector<size_t> qsos;
    for (size_t i = 0; i < out.size(); ++i)
        if (review::IsQsoLine(out[i]))
            qsos.push_back(i);
    if (qsos.size() < 4)
        return {};
    for (int n = 0; n < 6; ++n)
        std::swap(out[qsos[random() % qsos.size()]], out[qsos[random() % qsos.size()]]);
    // A run moved far away: a second part of the log appended out of order.
    const size_t from = qsos[random() % qsos.size()];
    const size_t count = std::min<size_t>(20, out.size() - from);
    std::vector<std::string> run(out.begin() + long(from), out.begin() + long(from + count));
    out.erase(out.begin() + long(from), out.begin() + long(from + count));
    out.insert(out.begin() + long(random() % out.size()), run.begin(), run.end());
    const auto at = [&] { return long(random() % out.size()); };
    out.insert(out.begin() + at(), "X-INSERTED: a header among the QSOs");
    out.insert(out.begin() + at(), "QSO: 3510 CW");
    out.insert(out.begin() + at(), "QSO: 3510 CW 2024-13-01 1200 Q1AA 599 001 Q2BB 599 002");
    std::string bytes;
    const size_t joined = size_t(at());
    for (size_t i = 0; i < out.size(); ++i)
        bytes += out[i] + (i == joined ? "\n" : "\r\n");
    return bytes;
}

void ExpectSameMarks(const review::LikelyMatches& indexed, const review::LikelyMatches& full, const std::string& what)
{
    ASSERT_EQ(indexed.marks.size(), full.marks.size()) << what;
    for (size_t k = 0; k < full.marks.size(); ++k) {
        EXPECT_EQ(indexed.marks[k].row, full.marks[k].row) << what;
        EXPECT_EQ(indexed.marks[k].penalty, full.marks[k].penalty) << what;
        EXPECT_EQ(indexed.marks[k].best, full.marks[k].best) << what;
        EXPECT_EQ(indexed.marks[k].reason, full.marks[k].reason) << what;
    }
}

TEST(EntryTimes, GiveTheSameEntryAndMarksAsThePlainPassOnAGeneratedContest)
{
    testing_support::TempFolder folder;
    const std::string contestFolder = folder.MakeFolder("contest");
    contest::RealisticContestOptions options;
    options.logs = 40;
    options.others = 400;
    options.records = 120;
    options.seed = 77;
    const contest::BustedContest generated = contest::WriteRealisticContest(contestFolder, options);
    review::FolderClocks clocks;
    clocks.Learn(contestFolder);
    std::mt19937 random(31337);
    size_t marks = 0, disordered = 0;
    for (const contest::BustedRecord& record : generated.records) {
        const auto original = platform::LineBlock::Read(contestFolder + "/" + record.correspondentLog);
        const std::string bytes = Disorder(LinesOf(*original), random);
        std::vector<std::shared_ptr<const platform::LineBlock>> blocks;
        blocks.reserve(2);
        blocks.push_back(original);
        if (!bytes.empty()) {
            blocks.push_back(platform::LineBlock::Read(folder.Write("disordered/" + record.correspondentLog, bytes)));
            ++disordered;
        }
        for (const auto& block : blocks) {
            const std::vector<std::string> lines = LinesOf(*block);
            const std::string what = record.record + " in " + block->Path();
            for (const std::string_view time : {review::ExtractQsoTime(record.record), std::string_view("0000"),
                                                std::string_view("2359"), std::string_view("12")})
                ASSERT_EQ(review::FirstQsoAfter(*block, review::ExtractQsoDay(record.record), time),
                          review::FirstQsoAfter(lines, review::ExtractQsoDay(record.record), time))
                    << what << " at " << time;
            review::LineSequence shown;
            shown.Assign(block);
            ASSERT_TRUE(shown.IsBlockUnchanged());
            review::MarkOptions marking[5];
            marking[1].offset = {true, 0, 1, {}};
            marking[2].offset = {true, 23, 0, "clock of the log +23 min"};
            marking[3].folder = &clocks;
            marking[4].oneEditRule = true;
            for (const review::MarkOptions& o : marking) {
                const review::LikelyMatches indexed = review::MarkLikelyMatches(record.record, shown, o);
                ExpectSameMarks(indexed, review::MarkLikelyMatches(record.record, lines, o), what);
                marks += indexed.marks.size();
            }
        }
    }
    // Not an empty comparison: the contest's records have their marks, and
    // most logs were taken out of order.
    EXPECT_GT(marks, generated.records.size());
    EXPECT_GT(disordered, generated.records.size() / 2);
}

// The positioning by the entry times against the rule read line by line,
// and the marks against the plain pass, on small logs made for the edges:
// a day change and the same day of another month, times out of order,
// lines whose date or time is unread, header lines among the QSOs, dates
// before 1970 (left unread by the entry times), and records before the
// first entry, after the last, between two and on one; each log alone and
// among other days' QSO lines.
TEST(EntryTimes, GiveTheSameEntryAndMarksAsTheLineRulesAtTheEdges)
{
    const auto qso = [](const char* date, const char* time, const char* call = "Q1AA") {
        return std::string("QSO: 3510 CW ") + date + " " + time + " Q2BB          599 002    " + call +
               "          599 001";
    };
    const std::vector<std::vector<std::string>> logs = {
        // In order over a day change.
        {"START-OF-LOG: 3.0", qso("2024-08-03", "2358"), qso("2024-08-03", "2359"), qso("2024-08-04", "0000"),
         qso("2024-08-04", "0001"), qso("2024-08-04", "1200"), "END-OF-LOG:"},
        // The same day of the month in another month and year, then the
        // record's own day.
        {qso("2024-07-03", "1300"), qso("2023-08-03", "1300"), qso("2024-08-03", "1100"), qso("2024-08-03", "1300"),
         qso("2024-09-03", "1400")},
        // Out of order, with a header and unread lines among them.
        {qso("2024-08-03", "1500"), qso("2024-08-03", "0900"), "X-INSERTED: among the QSOs", "QSO: 3510 CW",
         qso("2024-08-03", "1205"), qso("2024-13-03", "1300"), qso("2024-08-03", "2400"),
         "QSO: 3510 CW 2024-08-03 12 Q2BB 599 002 Q1AA 599 001", qso("2024-08-03", "1201"), qso("2024-08-02", "2359")},
        // Unread times only, whose texts still order against the record's.
        {qso("2024-08-03", "2400"), qso("2024-08-03", "9999"), qso("2024-08-33", "1300"),
         "QSO: 3510 CW 2024-08-03 130 Q2BB 599 002 Q1AA 599 001"},
        // Before 1970 and about its first minute.
        {qso("1969-12-31", "2359"), qso("1969-12-30", "0000"), qso("1960-01-03", "1300"), qso("1970-01-01", "0000"),
         qso("1970-01-03", "1300"), qso("1969-12-03", "0001"), qso("1969-01-01", "0000")},
        // Beyond what 32 bits hold, beside a valid one.
        {qso("9999-12-03", "1300"), qso("2024-08-03", "1300")},
        // A header alone, one QSO line, none.
        {"START-OF-LOG: 3.0"},
        {qso("2024-08-03", "1200")},
        {"START-OF-LOG: 3.0", "CALLSIGN: Q2BB", "END-OF-LOG:"},
    };
    const std::vector<std::pair<std::string_view, std::string_view>> at = {
        {"03", "1200"}, {"03", "0000"}, {"03", "2359"}, {"03", "1259"}, {"03", "1300"},
        {"04", "0000"}, {"04", "2359"}, {"31", "2358"}, {"30", "0000"}, {"01", "0000"},
        {"03", "12"},   {"03", "2400"}, {"03", ""},     {"", "1200"},   {"03", "abcd"},
    };
    // Each log also among QSO lines of the days before and after, as many
    // as put its lines at every place of the sixteen times the passes take
    // at once, and past them.
    std::vector<std::vector<std::string>> placed;
    for (const std::vector<std::string>& log : logs) {
        for (const int pad : {0, 5, 16, 23, 41}) {
            std::vector<std::string> lines;
            const auto filler = [&](const char* date) {
                for (int i = 0; i < pad; ++i) {
                    const char time[5] = {char('0' + i / 600 % 3), char('0' + i / 60 % 10), char('0' + i % 60 / 10),
                                          char('0' + i % 10), 0};
                    lines.push_back(qso(date, time, i % 2 ? "Q1AA" : "Q3CC"));
                }
            };
            filler("2024-08-02");
            lines.insert(lines.end(), log.begin(), log.end());
            filler("2024-08-05");
            placed.push_back(std::move(lines));
        }
    }
    testing_support::TempFolder folder;
    for (size_t n = 0; n < placed.size(); ++n) {
        std::string bytes;
        for (const std::string& line : placed[n])
            bytes += line + "\r\n";
        const auto block = platform::LineBlock::Read(folder.Write("log" + std::to_string(n) + ".cbr", bytes));
        const std::vector<std::string> lines = LinesOf(*block);
        ASSERT_EQ(lines, placed[n]);
        for (const auto& [day, time] : at)
            EXPECT_EQ(review::FirstQsoAfter(*block, day, time), review::FirstQsoAfter(lines, day, time))
                << "log " << n << " at day '" << day << "' time '" << time << "'";
        review::LineSequence shown;
        shown.Assign(block);
        ASSERT_TRUE(shown.IsBlockUnchanged());
        for (const std::string& record :
             {std::string("QSO: 3510 CW 2024-08-03 1200 Q1AA          599 001    Q2BB          599 002"),
              std::string("QSO: 3510 CW 2024-08-04 0000 Q1AA          599 001    Q2BB          599 002"),
              std::string("QSO: 3510 CW 1969-12-31 2350 Q1AA          599 001    Q2BB          599 002"),
              std::string("QSO: 3510 CW 2024-08-03 1302 Q1AB          599 001    Q2BB          599 002")}) {
            review::MarkOptions marking[2];
            marking[1].oneEditRule = true;
            for (const review::MarkOptions& o : marking)
                ExpectSameMarks(review::MarkLikelyMatches(record, shown, o),
                                review::MarkLikelyMatches(record, lines, o),
                                "log " + std::to_string(n) + ", record " + record);
        }
    }
}

} // namespace
