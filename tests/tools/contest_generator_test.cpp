// The synthetic contest generator: same bytes for the same seed, QSO lines
// the program's field rules read as meant, missed lists that agree with the
// annotations, and NIL records whose matches a Change can settle.

#include "contest_checks.h"

#include "platform/file_system.h"
#include "platform/text_file.h"
#include "review/log_line.h"
#include "review/positioning.h"
#include "support/temp_folder.h"
#include "tools/busted_contest.h"
#include "tools/contest_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <gtest/gtest.h>

namespace {

using contest::Bands;
using contest::ContestOptions;
using contest::FrequencyLayout;
using testing_support::ListFolder;
using testing_support::ReadBytes;
using testing_support::TempFolder;

// Every file of a folder and its missed/ subfolder, with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    // The "missed/" prefix keeps a list apart from a file of the same name in the folder itself.
    // Comparing two such maps checks names and bytes at once, so an extra, absent or changed file
    // makes them differ.
    std::map<std::string, std::string> files;
    for (const std::string& name : ListFolder(folder))
        if (name != "missed")
            files[name] = ReadBytes(folder + "/" + name);
    for (const std::string& name : ListFolder(folder + "/missed"))
        files["missed/" + name] = ReadBytes(folder + "/missed/" + name);
    return files;
}

// One parameter set of the contest suite. The name ends up in the test's name, and nils replaces
// the computed record count where the stations cannot supply as many busts as the share asks for.
struct Variant {
    const char* name;
    ContestOptions options;
    long nils = -1; // -1: round(nilShare * logs * qsosPerLog)
};

// gtest finds this function through the parameter's namespace and uses it in its messages; without
// it a failing case would be shown as raw bytes of the struct.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

ContestOptions Make(int logs, int qsos, double share, Bands bands, FrequencyLayout layout, bool aligned,
                    double portable, contest::FileNames names)
{
    // Options not set here keep their defaults. The seed is the same for all variants, so they
    // differ only in the values passed in.
    ContestOptions o;
    o.logs = logs;
    o.qsosPerLog = qsos;
    o.nilShare = share;
    o.bands = bands;
    o.style.frequency = layout;
    o.style.alignedColumns = aligned;
    o.portableShare = portable;
    o.fileNames = names;
    o.seed = 7;
    return o;
}

class GeneratedContestTest : public ::testing::TestWithParam<Variant> {};

TEST_P(GeneratedContestTest, SameSeedSameBytesOtherSeedOtherBytes)
{
    const ContestOptions& o = GetParam().options;
    TempFolder a, b, c;
    contest::WriteContest(a.path(), o);
    contest::WriteContest(b.path(), o);
    ContestOptions other = o;
    // Only the seed differs from the first two runs, so a difference in the third folder can come
    // from nothing else.
    other.seed += 1;
    contest::WriteContest(c.path(), other);
    const auto first = Snapshot(a.path());
    EXPECT_EQ(first, Snapshot(b.path()));
    EXPECT_NE(first, Snapshot(c.path()));
}

TEST_P(GeneratedContestTest, EveryQsoLineReadsAsMeant)
{
    const ContestOptions& o = GetParam().options;
    TempFolder folder;
    const contest::GeneratedContest result = contest::WriteContest(folder.path(), o);
    // The loop pairs logFiles[i] with calls[i], and the next test pairs records by position, so
    // the reported order has to be the walk order before anything else is worth checking.
    ASSERT_EQ(contest_checks::WalkOrder(folder.path()), result.logFiles);
    size_t qsos = 0, lines = 0;
    for (size_t i = 0; i < result.logFiles.size(); ++i) {
        const std::string path = folder / result.logFiles[i];
        const std::vector<std::string> log = platform::ReadAllLines(path);
        qsos += contest_checks::ExpectQsoLinesParse(result.logFiles[i], log);
        lines += log.size();
        // front() and back() need at least one line, so an empty log ends the test here.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "START-OF-LOG: 3.0");
        EXPECT_EQ(log.back(), "END-OF-LOG:");
        EXPECT_NE(std::find(log.begin(), log.end(), "CALLSIGN: " + result.calls[i]), log.end());
        // CR LF after every line, the last one too, and no other line breaks.
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::ptrdiff_t(log.size()));
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), std::ptrdiff_t(log.size()));
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    }
    // The product is formed in size_t. For LowBandsAligned it is 10 logs times 120 QSOs, so 1200
    // lines have to be recognised as QSO lines over the whole folder.
    EXPECT_EQ(qsos, size_t(o.logs) * size_t(o.qsosPerLog));
    EXPECT_EQ(result.qsoLines, qsos);
    EXPECT_EQ(result.totalLines, lines);
}

TEST_P(GeneratedContestTest, MissedListsAgreeWithAnnotationsAndEveryRecordHasItsMatch)
{
    const ContestOptions& o = GetParam().options;
    TempFolder folder;
    const contest::GeneratedContest result = contest::WriteContest(folder.path(), o);
    // Not const, because the loop below takes entries out as it pairs records with matches. The
    // comparison with the annotations therefore has to come first, while the lists are still
    // whole.
    auto lists = contest_checks::MissedListsOnDisk(folder.path());
    EXPECT_EQ(lists, contest_checks::MissedListsByAnnotations(folder.path()));

    // The NIL records, found the way the walk finds them.
    std::vector<std::pair<std::string, size_t>> found;
    for (const std::string& name : result.logFiles) {
        const std::vector<std::string> log = platform::ReadAllLines(folder / name);
        for (size_t i = 0; i < log.size(); ++i)
            if (review::IsNilRecord(log[i]))
                found.push_back({name, i + 1});
    }
    // found[k] is read for each k of result.nils below, so the sizes must agree before the loop
    // starts.
    ASSERT_EQ(found.size(), result.nils.size());
    // Rounded, not cut off, since a product of doubles can fall just below a whole number: 0.02 *
    // 10 * 120 stands for 24 records, and truncation could give 23.
    const size_t wanted = size_t(std::llround(o.nilShare * o.logs * o.qsosPerLog));
    EXPECT_EQ(result.nils.size(), GetParam().nils >= 0 ? size_t(GetParam().nils) : wanted);

    for (size_t k = 0; k < result.nils.size(); ++k) {
        const contest::NilCase& nil = result.nils[k];
        SCOPED_TRACE(nil.recordLog + ":" + std::to_string(nil.recordLine));
        // Records must come in walk order with line numbers counted from 1, which is why found
        // stores i + 1 and the lines are read at recordLine - 1.
        ASSERT_EQ(std::make_pair(nil.recordLog, nil.recordLine), found[k]);
        const std::vector<std::string> log = platform::ReadAllLines(folder / nil.recordLog);
        EXPECT_EQ(log[nil.recordLine - 1], nil.record);
        // The program looks the correspondent up by the record's worked call.
        const std::string corr = review::CallToFileName(review::ExtractWorkedCall(nil.record));
        // The .cbr name is tried first and .log only when no such file exists. ResolvePath then
        // has to give the name as the generator spelled it, which matters for the variants with
        // mixed file names.
        const std::string cbr = platform::JoinPath(folder.path(), corr + ".cbr");
        const std::string path = platform::ResolvePath(
            platform::FileExists(cbr) ? cbr : platform::JoinPath(folder.path(), corr + ".log"));
        EXPECT_EQ(path, folder / nil.correspondentLog);
        const std::vector<std::string> other = platform::ReadAllLines(path);
        const std::string& match = other[nil.matchLine - 1];
        EXPECT_EQ(contest_checks::Fields(match).back(), "????");
        // The correspondent logged the busted call instead of the record's station, so the match
        // is recognised by that call together with the same day and minute as the record.
        EXPECT_EQ(review::ExtractWorkedCall(match), review::LowerCase(nil.bustedCall));
        EXPECT_EQ(review::ExtractQsoDay(match), review::ExtractQsoDay(nil.record));
        EXPECT_EQ(review::ExtractQsoTime(match), review::ExtractQsoTime(nil.record));
        EXPECT_EQ(nil.missedList, "missed/" + review::CallToFileName(review::ExtractWorkedCall(match)) + ".err");
        // The Change on the match takes exactly one entry out of its list.
        std::vector<std::string>& entries = lists.at(nil.missedList);
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                [&](const std::string& e) { return platform::EqualsIgnoringAsciiCase(e, corr); }),
                  1);
        std::erase_if(entries, [&](const std::string& e) { return platform::EqualsIgnoringAsciiCase(e, corr); });
    }
    // Each "????" line is the match of one record.
    for (const auto& [name, entries] : lists)
        EXPECT_TRUE(entries.empty()) << name;
}

// TwoLogsOutOfBusts asks for 0.5 * 2 * 40 = 40 records but can get only 2 * 9 = 18, and
// OneLogNoPartner asks for 3 and gets 0, so both state their count. The last argument takes the
// test name from the variant; gtest accepts only unique names made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Variants, GeneratedContestTest,
    ::testing::Values(
        Variant{"LowBandsAligned", Make(10, 120, 0.02, Bands::Low, FrequencyLayout::RightAligned, true, 0,
                                        contest::FileNames::LowerCbr)},
        Variant{"OddFieldPortableMixedNames", Make(9, 80, 0.05, Bands::Mixed, FrequencyLayout::SingleBlank, false,
                                                   0.4, contest::FileNames::Mixed)},
        Variant{"FiveDigitFrequencies", Make(6, 60, 0.1, Bands::High, FrequencyLayout::SingleBlank, true, 0,
                                             contest::FileNames::Mixed)},
        Variant{"BandDesignators", Make(4, 50, 0.2, Bands::Vhf, FrequencyLayout::RightAligned, false, 0.5,
                                        contest::FileNames::LowerCbr)},
        Variant{"TwoLogsFewBusts", Make(2, 40, 0.2, Bands::Low, FrequencyLayout::RightAligned, true, 0,
                                        contest::FileNames::LowerCbr)},
        // Two stations can bust each other in 9 ways each (Q1AX .. Q1AAZ):
        // more busts would repeat an entry of a list.
        Variant{"TwoLogsOutOfBusts",
                Make(2, 40, 0.5, Bands::Low, FrequencyLayout::RightAligned, true, 0, contest::FileNames::LowerCbr),
                18},
        // A lone log works only stations that sent none: nobody to bust.
        Variant{"OneLogNoPartner",
                Make(1, 30, 0.1, Bands::Low, FrequencyLayout::RightAligned, true, 0, contest::FileNames::LowerCbr),
                0}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

TEST(ContestCalls, StationsNonLogStationsAndBustsNeverMeet)
{
    // insert reports false for a call already present, so the first loop proves 6000 different
    // stations. The same set then serves to show that calls of stations without a log, and busted
    // calls, do not name one of these stations.
    std::set<std::string> stations;
    for (size_t i = 0; i < 6000; ++i)
        EXPECT_TRUE(stations.insert(contest::StationCall(i)).second) << contest::StationCall(i);
    for (size_t i = 0; i < 2000; ++i)
        EXPECT_FALSE(stations.count(contest::NonLogCall(i))) << contest::NonLogCall(i);
    for (const char* call : {"Q1AA", "Q9WW", "Q3ABC", "Q4AA/P"})
        for (const std::string& bust : contest::BustedCalls(call)) {
            EXPECT_FALSE(stations.count(bust)) << bust;
            // rfind with position 0 looks at the start of the call only, so this rejects the
            // prefix Q0 and not a later occurrence.
            EXPECT_EQ(bust.rfind("Q0", 0), std::string::npos) << bust;
            EXPECT_NE(bust, call);
        }
    // The set above would accept the calls in any order, so these two fix the numbering: index 0
    // is Q1AA, and the second letter moves on at index 9.
    EXPECT_EQ(contest::StationCall(0), "Q1AA");
    EXPECT_EQ(contest::StationCall(9), "Q1AB");
}

TEST(ContestOptionsCheck, RejectsImpossibleOptions)
{
    TempFolder folder;
    // Each bad value is replaced by a usable one before the next is tried, so a later throw cannot
    // come from an earlier value.
    ContestOptions o;
    o.logs = 0;
    EXPECT_THROW(contest::WriteContest(folder.path(), o), std::invalid_argument);
    o.logs = 3;
    o.qsosPerLog = 0;
    EXPECT_THROW(contest::WriteContest(folder.path(), o), std::invalid_argument);
    o.qsosPerLog = 5;
    o.nilShare = 0.6;
    EXPECT_THROW(contest::WriteContest(folder.path(), o), std::invalid_argument);
    contest::BigLogOptions big;
    // One below the three lines that the smallest log further down is written with.
    big.lines = 2;
    EXPECT_THROW(contest::WriteBigLog(folder / "x.cbr", big), std::invalid_argument);
}

// What a population cannot make is refused before anything is written: the
// drawn population without stations outside the logs would draw from an
// empty list.
TEST(ContestOptionsCheck, EachPopulationRefusesWhatItCannotMake)
{
    // Each of the four cases changes a single value of the default options or of a preset, so the
    // refusal can be put down to that value.
    contest::GeneratorOptions serialsOnly;
    serialsOnly.exchange = contest::ExchangeKind::CqZone;
    contest::GeneratorOptions drawnAlone = contest::BustedPreset({});
    drawnAlone.others = 0;
    contest::GeneratorOptions drawnZones = contest::BustedPreset({});
    drawnZones.exchange = contest::ExchangeKind::ItuZone;
    contest::GeneratorOptions realisticAlone = contest::RealisticPreset({});
    realisticAlone.logs = 1;
    for (const contest::GeneratorOptions& o : {serialsOnly, drawnAlone, drawnZones, realisticAlone}) {
        TempFolder folder;
        EXPECT_THROW(contest::GenerateContest(folder / "contest", o), std::invalid_argument);
        // The target is a subfolder that does not exist yet, so even creating it before the
        // options are checked would leave something in this listing.
        EXPECT_TRUE(ListFolder(folder.path()).empty());
    }
}

// generate_contest starts from the preset of the population it is told and
// writes what the preset writes, byte for byte, so that a contest of the
// benchmarks or the quality bench can be written again from the command line.
TEST(GenerateContestCommand, WritesWhatThePresetsWrite)
{
    // Pairs a command line with the library call that must write the same bytes. A value changed
    // on one side has to be changed on the other as well.
    struct Case {
        std::string args;
        std::function<void(const std::string&)> preset;
    };
    const Case cases[] = {
        {"--logs 7 --qsos 30 --nil-share 0.1 --seed 3 --bands mixed",
         [](const std::string& folder) {
             ContestOptions o;
             o.logs = 7;
             o.qsosPerLog = 30;
             o.nilShare = 0.1;
             o.seed = 3;
             o.bands = Bands::Mixed;
             contest::WriteContest(folder, o);
         }},
        {"--population drawn --modes phone --logs 12 --qsos 120 --records 60 --seed 8",
         [](const std::string& folder) {
             // The values are positional: 12 logs, 120 QSOs, 60 records and seed 8, as in the
             // arguments above.
             contest::WriteBustedContest(folder, {contest::ContestModes::Phone, 12, 120, 60, 8});
         }},
        {"--seed 5 --exchange state --population realistic --logs 20 --others 300 --records 40",
         [](const std::string& folder) {
             // Here --seed and --exchange stand before --population, so choosing the population
             // must not overwrite them. No --modes is given, so the command has to arrive at CW by
             // itself.
             contest::WriteRealisticContest(
                 folder, {contest::ExchangeKind::StateOrPower, contest::ContestModes::Cw, 20, 300, 40, 5});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TempFolder folder;
        c.preset(folder / "preset");
        std::string command = QUELLNOR_GENERATE_CONTEST_COMMAND;
        // Both paths are quoted because a temporary or build folder may have blanks in its name.
        const std::string into = " \"" + (folder / "command") + "\"";
#if defined(_WIN32)
        // The command line goes through cmd.exe, which takes "/" for a switch
        // and strips the outer quotes of a line that holds more than two.
        std::replace(command.begin(), command.end(), '/', '\\');
        const std::string line = "\"\"" + command + "\" " + c.args + into + " > NUL\"";
#else
        const std::string line = "\"" + command + "\" " + c.args + into + " > /dev/null";
#endif
        // A failed command may leave no folder to read, so the comparison is made only after exit
        // status 0.
        ASSERT_EQ(std::system(line.c_str()), 0);
        const std::map<std::string, std::string> written = Snapshot(folder / "preset");
        // The smallest case writes seven logs. Without this floor, two empty snapshots would count
        // as equal.
        ASSERT_GE(written.size(), size_t(7));
        EXPECT_EQ(Snapshot(folder / "command"), written);
    }
}

// The big log of the record step has exactly the lines asked for, and the
// program's positioning lands on the first QSO after the record's minute,
// at most a minute's worth of lines after the match.
class RecordStepTest : public ::testing::TestWithParam<std::pair<size_t, double>> {};

TEST_P(RecordStepTest, BigLogHasExactlyTheLinesAndTheRecordFindsItsMatch)
{
    const size_t lines = GetParam().first;
    TempFolder folder;
    contest::BigLogOptions big;
    big.lines = lines;
    big.seed = 3;
    big.matchAt = GetParam().second;
    const contest::RecordStep step = contest::WriteRecordStepFolder(folder.path(), big);

    const std::vector<std::string> corr = platform::ReadAllLines(folder / step.correspondentLog);
    ASSERT_EQ(corr.size(), lines);
    size_t header = 0;
    // Counts the lines before the first QSO. The next check adds the QSO lines and one closing
    // line and must reach the full size, so a stray line among the QSOs would make the sum too
    // small.
    while (header < corr.size() && !review::IsQsoLine(corr[header]))
        ++header;
    EXPECT_EQ(contest_checks::ExpectQsoLinesParse(step.correspondentLog, corr) + header + 1, lines);
    EXPECT_EQ(corr.back(), "END-OF-LOG:");
    const std::vector<std::string> log = platform::ReadAllLines(folder / step.recordLog);
    contest_checks::ExpectQsoLinesParse(step.recordLog, log);
    ASSERT_EQ(log[step.recordLine - 1], step.record);
    EXPECT_TRUE(review::IsNilRecord(step.record));
    EXPECT_EQ(review::CallToFileName(review::ExtractWorkedCall(step.record)) + ".cbr", step.correspondentLog);
    // The record must be the only NIL line of its log, with recordLine counted from 1.
    for (size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(review::IsNilRecord(log[i]), i + 1 == step.recordLine);

    const std::string& match = corr[step.matchLine - 1];
    EXPECT_EQ(contest_checks::Fields(match).back(), "????");
    EXPECT_EQ(step.missedList, "missed/" + review::CallToFileName(review::ExtractWorkedCall(match)) + ".err");
    EXPECT_EQ(platform::ReadAllLines(folder / step.missedList), std::vector<std::string>{"Q2BB"});

    const std::string record = review::UpperCase(step.record);
    // k is an index from 0 while matchLine counts from 1. The assertion after it also rules out a
    // negative result before k is cast to size_t.
    const int k = review::FirstQsoAfter(corr, review::ExtractQsoDay(record), review::ExtractQsoTime(record));
    ASSERT_GE(k, int(step.matchLine) - 1);
    EXPECT_TRUE(review::IsQsoLine(corr[size_t(k)]));
    EXPECT_GT(review::ExtractQsoTime(corr[size_t(k)]), review::ExtractQsoTime(record));
    EXPECT_EQ(review::ExtractQsoDay(corr[size_t(k)]), review::ExtractQsoDay(record));
    // A day has 1440 minutes, so lines / 1440 estimates how many QSOs share a minute: 200000 lines
    // allow 138 + 2 = 140 lines of distance, and 10 lines allow 2.
    EXPECT_LE(size_t(k) - (step.matchLine - 1), lines / 1440 + 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecordStepTest,
                         ::testing::Values(std::make_pair(size_t(10), 0.0), std::make_pair(size_t(100), 0.3),
                                           std::make_pair(size_t(2000), 0.9), std::make_pair(size_t(20000), 0.9),
                                           std::make_pair(size_t(200000), 0.6)));

TEST(BigLog, SmallestLogKeepsOnlyTheOpeningLine)
{
    TempFolder folder;
    contest::BigLogOptions big;
    // Three lines leave one between the opening and the closing line, and that one must be the
    // match: matchLine 2, counted from 1, is lines[1].
    big.lines = 3;
    const contest::BigLog log = contest::WriteBigLog(folder / "q2bb.cbr", big);
    const std::vector<std::string> lines = platform::ReadAllLines(folder / "q2bb.cbr");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "START-OF-LOG: 3.0");
    EXPECT_EQ(log.matchLine, 2u);
    EXPECT_EQ(lines[1], log.matchText);
}

} // namespace
