// The sample contest in examples/: it is what the generator writes, its logs
// are complete annotated Cabrillo logs that the field rules read as meant,
// its missed lists agree with the annotations, and review.txt describes the
// review the program actually leads through.

#include "contest_checks.h"

#include "platform/file_system.h"
#include "platform/text_file.h"
#include "review/likely_match.h"
#include "review/log_line.h"
#include "review/positioning.h"
#include "review/review.h"
#include "support/headless_surfaces.h"
#include "support/review_plan.h"
#include "support/temp_folder.h"
#include "tools/sample_contest.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

using testing_support::ListFolder;
using testing_support::ReadBytes;
using testing_support::TempFolder;

// The folder comes from the build. The tests only read it; those that run the review work on a
// temporary copy.
const std::string kExamples = QUELLNOR_EXAMPLES_DIR;

// Names that start with a dot are left out, so hidden files do not count as part of the sample. A
// folder without missed/ simply gives no list entries.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : ListFolder(folder))
        if (name[0] != '.' && name != "missed")
            files[name] = ReadBytes(folder + "/" + name);
    if (testing_support::PathExists(folder + "/missed"))
        for (const std::string& name : ListFolder(folder + "/missed"))
            files["missed/" + name] = ReadBytes(folder + "/missed/" + name);
    return files;
}

// One line of review.txt.
struct PlannedStep {
    std::string log;
    // Line numbers in a step count from 1, here and in highlight and select, so the tests subtract
    // 1 to index a file's lines.
    size_t line = 0;
    std::string correspondent;
    // The line the program lands on for this record, whereas select is the match the reviewer
    // picks; the two may differ by a few lines.
    size_t highlight = 0;
    size_t select = 0; // 0: none
    // For a step without a match, the first four hold "none". Otherwise they are the new code, the
    // list to edit, the entry to take out of it, and "kept" or "deleted" for the list file
    // afterwards. The record is the log line as it stands in the file.
    std::string code, missed, removes, after, record;
};

std::vector<PlannedStep> ReadPlan(const std::string& path)
{
    std::vector<PlannedStep> plan;
    for (const testing_support::ReviewStep& r : testing_support::ReadReviewPlan(path)) {
        // Steps must be numbered from 1 without gaps, in file order. The braces below fill
        // PlannedStep by position, so its members must keep their order.
        EXPECT_EQ(r.number, int(plan.size() + 1));
        plan.push_back({r.log, size_t(r.line), r.correspondent, size_t(r.highlight), size_t(r.select), r.code,
                        r.missed, r.removes, r.after, r.record});
    }
    return plan;
}

// Works on raw bytes so that the result can be joined again and compared byte for byte. Each line,
// the last one too, has to end in CR LF: "a\r\nb\r\n" gives "a" and "b" with no empty line after
// them, and empty input gives no lines.
std::vector<std::string> SplitCrLf(const std::string& bytes)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find("\r\n", at);
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string CorrespondentOf(const std::string& folder, const std::string& record)
{
    const std::string call = review::CallToFileName(review::ExtractWorkedCall(record));
    const std::string cbr = platform::JoinPath(folder, call + ".cbr");
    const std::string path =
        platform::ResolvePath(platform::FileExists(cbr) ? cbr : platform::JoinPath(folder, call + ".log"));
    return path.substr(path.rfind('/') + 1);
}

TEST(Examples, AreWhatTheGeneratorWrites)
{
    TempFolder fresh;
    contest::WriteSampleContest(fresh.path());
    const auto expected = Snapshot(fresh.path());
    const auto shipped = Snapshot(kExamples);
    std::vector<std::string> expectedNames, shippedNames;
    for (const auto& [name, bytes] : expected)
        expectedNames.push_back(name);
    for (const auto& [name, bytes] : shipped)
        shippedNames.push_back(name);
    // Names are compared first, so an absent or extra file shows up as a short list and the at()
    // calls below cannot throw.
    ASSERT_EQ(shippedNames, expectedNames) << "run generate_examples examples";
    for (const auto& [name, bytes] : expected)
        EXPECT_TRUE(shipped.at(name) == bytes) << name << " differs: run generate_examples examples";
}

TEST(Examples, LogsAreCompleteAnnotatedCabrilloLogs)
{
    const std::vector<std::string> logs = contest_checks::WalkOrder(kExamples);
    EXPECT_EQ(logs, (std::vector<std::string>{"q1aa.cbr", "q2bb.cbr", "q3cc.log", "q4dd.cbr", "q5ee_p.cbr",
                                              "q6ff.log", "Q7GG.LOG", "q8hh.cbr"}));
    // The folder holds files that are not logs, after the logs.
    const std::vector<std::string> all = platform::ListFiles(kExamples);
    EXPECT_GT(all.size(), logs.size());
    EXPECT_NE(std::find(all.begin(), all.end(), "rules.txt"), all.end());
    EXPECT_TRUE(review::NamesLog(all[logs.size() - 1]));

    // The codes the program offers, as a set for lookup. seenCodes gathers over all logs, since
    // the sample as a whole, not each log, has to show the four codes checked at the end.
    std::set<std::string> codes(review::kReviewCodes.begin(), review::kReviewCodes.end());
    std::set<std::string> seenCodes;
    for (const std::string& name : logs) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadBytes(kExamples + "/" + name);
        const std::vector<std::string> lines = platform::ReadAllLines(kExamples + "/" + name);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::ptrdiff_t(lines.size()));
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), std::ptrdiff_t(lines.size()));
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front(), "START-OF-LOG: 3.0");
        EXPECT_EQ(lines.back(), "END-OF-LOG:");

        std::map<std::string, std::string> header;
        size_t firstQso = 0;
        while (firstQso < lines.size() && !review::IsQsoLine(lines[firstQso])) {
            const size_t colon = lines[firstQso].find(": ");
            // A header line without ": " has no value to keep. emplace keeps the first value when
            // a tag occurs more than once.
            if (colon != std::string::npos)
                header.emplace(lines[firstQso].substr(0, colon), lines[firstQso].substr(colon + 2));
            ++firstQso;
        }
        for (const char* tag : {"CONTEST", "CALLSIGN", "CATEGORY-OPERATOR", "CATEGORY-BAND", "CATEGORY-MODE",
                                "CATEGORY-POWER", "CLAIMED-SCORE", "OPERATORS", "NAME", "ADDRESS", "CREATED-BY",
                                "SOAPBOX"})
            EXPECT_TRUE(header.count(tag)) << tag;
        const std::string call = header["CALLSIGN"];
        // The file name up to the dot must be the header's call in file-name form, letter case
        // aside, because a correspondent is looked up by that name; for q5ee_p.cbr the call must
        // map to q5ee_p.
        EXPECT_TRUE(platform::EqualsIgnoringAsciiCase(name.substr(0, name.find('.')), review::CallToFileName(review::LowerCase(call))));

        const size_t qsos = contest_checks::ExpectQsoLinesParse(name, lines);
        // All lines minus the header and the closing line. Another kind of line between two QSOs
        // would leave the count short.
        EXPECT_EQ(qsos, lines.size() - firstQso - 1) << "QSO lines are contiguous";
        EXPECT_GE(qsos, 50u);
        EXPECT_LE(qsos, 300u);
        std::set<std::string> days, bands, modes;
        std::string previous;
        // i + 1 leaves out the last line, END-OF-LOG, which has no QSO fields.
        for (size_t i = firstQso; i + 1 < lines.size(); ++i) {
            const std::vector<std::string> f = contest_checks::Fields(lines[i]);
            ASSERT_EQ(f.size(), 13u);
            EXPECT_EQ(f[5], call);
            EXPECT_TRUE(codes.count(f[12])) << f[12];
            seenCodes.insert(f[12]);
            days.insert(f[3]);
            bands.insert(f[1].substr(0, 1));
            modes.insert(f[2]);
            // Date and time have fixed widths, so comparing the joined text compares the moments:
            // "2024-08-032359" sorts before "2024-08-040000". The comparison is strict, so two
            // QSOs in one minute fail.
            const std::string when = f[3] + f[4];
            EXPECT_LT(previous, when) << "one QSO a minute, in time order: " << lines[i];
            previous = when;
        }
        EXPECT_EQ(days, (std::set<std::string>{"2024-08-03", "2024-08-04"}));
        EXPECT_EQ(bands, (std::set<std::string>{"3", "7"}));
        EXPECT_EQ(modes, (std::set<std::string>{"CW", "PH"}));
    }
    for (const char* code : {"_OK_", "NIL_", "????", "DUPE"})
        EXPECT_TRUE(seenCodes.count(code)) << code;
}

TEST(Examples, MissedListsAgreeWithTheAnnotations)
{
    const auto onDisk = contest_checks::MissedListsOnDisk(kExamples);
    EXPECT_EQ(onDisk, contest_checks::MissedListsByAnnotations(kExamples));
    size_t single = 0, several = 0;
    for (const auto& [name, entries] : onDisk) {
        (entries.size() == 1 ? single : several) += 1;
        // Reading by lines would hide how they end, so the bytes are compared with the entries,
        // each followed by CR LF.
        const std::string bytes = ReadBytes(kExamples + "/" + name);
        std::string expected;
        for (const std::string& e : entries) {
            EXPECT_EQ(e, review::UpperCase(e));
            expected += e + "\r\n";
        }
        EXPECT_EQ(bytes, expected) << name;
    }
    // A Change empties a list of one entry and its file is deleted, while a longer list is kept,
    // so the sample needs both kinds.
    EXPECT_GE(single, 3u);
    EXPECT_GE(several, 2u);
}

// review.txt names every NIL record of the walk, in walk order, and for each
// the line the program lands on and a match whose Change edits the right list.
TEST(Examples, ReviewPlanCoversEveryRecordAndPointsAtItsMatch)
{
    const std::vector<PlannedStep> plan = ReadPlan(kExamples + "/review.txt");
    std::vector<std::pair<std::string, size_t>> records;
    for (const std::string& name : contest_checks::WalkOrder(kExamples)) {
        const std::vector<std::string> lines = platform::ReadAllLines(kExamples + "/" + name);
        for (size_t i = 0; i < lines.size(); ++i)
            if (review::IsNilRecord(lines[i]))
                records.push_back({name, i + 1});
    }
    // The loop reads records[k] for each step, so a plan with more steps than there are records
    // must stop here.
    ASSERT_EQ(plan.size(), records.size());
    // Worked down step by step as the planned Changes would do it, so whether a list ends up kept
    // or deleted depends on the steps before.
    auto lists = contest_checks::MissedListsOnDisk(kExamples);
    size_t none = 0, keeps = 0, deletes = 0;
    std::set<std::string> correspondents;
    for (size_t k = 0; k < plan.size(); ++k) {
        const PlannedStep& s = plan[k];
        SCOPED_TRACE("step " + std::to_string(k + 1));
        ASSERT_EQ(std::make_pair(s.log, s.line), records[k]);
        const std::vector<std::string> log = platform::ReadAllLines(kExamples + "/" + s.log);
        EXPECT_EQ(log[s.line - 1], s.record);
        EXPECT_EQ(CorrespondentOf(kExamples, s.record), s.correspondent);
        correspondents.insert(s.correspondent);
        const std::vector<std::string> corr = platform::ReadAllLines(kExamples + "/" + s.correspondent);
        const std::string top = review::UpperCase(s.record);
        const int landed = review::FirstQsoAfter(corr, review::ExtractQsoDay(top), review::ExtractQsoTime(top));
        // The search gives an index from 0 and the plan a line number from 1.
        EXPECT_EQ(size_t(landed) + 1, s.highlight);
        EXPECT_TRUE(review::IsQsoLine(corr[s.highlight - 1]));
        // Nothing can be selected for this record, so the four planned values must all read
        // "none". The step ends here because select - 1 would wrap round.
        if (s.select == 0) {
            ++none;
            EXPECT_EQ(s.code + s.missed + s.removes + s.after, "nonenonenonenone");
            continue;
        }
        const std::string& match = corr[s.select - 1];
        EXPECT_EQ(contest_checks::Fields(match).back(), "????") << match;
        EXPECT_EQ(review::ExtractQsoDay(match), review::ExtractQsoDay(s.record));
        // The match sits within a few lines of where the program lands.
        EXPECT_LE(std::max(s.select, s.highlight) - std::min(s.select, s.highlight), 3u);
        EXPECT_NE(std::find(review::kReviewCodes.begin(), review::kReviewCodes.end(), s.code),
                  review::kReviewCodes.end());
        EXPECT_EQ(s.missed, "missed/" + review::CallToFileName(review::ExtractWorkedCall(match)) + ".err");
        const std::string corrCall = review::CallToFileName(review::ExtractWorkedCall(top));
        EXPECT_TRUE(platform::EqualsIgnoringAsciiCase(s.removes, corrCall));
        std::vector<std::string>& entries = lists.at(s.missed);
        // The exact spelling is counted here, while the check above ignored letter case. Exactly
        // one is required because erase would remove duplicates too and make the list look emptied
        // too early.
        EXPECT_EQ(std::count(entries.begin(), entries.end(), s.removes), 1);
        std::erase(entries, s.removes);
        EXPECT_EQ(s.after, entries.empty() ? "deleted" : "kept");
        (entries.empty() ? deletes : keeps) += 1;
    }
    // These floors keep each outcome in the sample: a record without a match, a list that stays
    // and a list that goes.
    EXPECT_GE(none, 1u);
    EXPECT_GE(keeps, 2u);
    EXPECT_GE(deletes, 3u);
    EXPECT_TRUE(correspondents.count("q5ee_p.cbr")) << "a portable correspondent";
    EXPECT_TRUE(correspondents.count("Q7GG.LOG")) << "a correspondent found ignoring letter case";
}

// The likely matches of each record of the sample tell the truth: the
// planned match is marked, and the best mark, where one is given, is the
// planned match; a record without a match gets no best mark.
TEST(Examples, LikelyMatchesPointAtThePlannedMatch)
{
    TempFolder folder;
    // The review runs on a copy, so it cannot alter the shipped examples.
    std::filesystem::copy(kExamples, folder.path(), std::filesystem::copy_options::recursive |
                                                        std::filesystem::copy_options::overwrite_existing);
    const std::vector<PlannedStep> plan = ReadPlan(kExamples + "/review.txt");
    testing_support::HeadlessView view;
    review::ReviewState state;
    review::CheckedLogLines checked;
    // The folder has to be shown before Start, which brings up the first record; the loop
    // therefore calls NextNil only from the second step on.
    view.ShowFolder(folder.path());
    review::Start(state, view.view);
    int bests = 0;
    for (size_t k = 0; k < plan.size(); ++k) {
        const PlannedStep& s = plan[k];
        SCOPED_TRACE("step " + std::to_string(k + 1) + ": " + s.record);
        if (k > 0)
            review::NextNil(state, view.view);
        // If the review showed another record than the plan expects, all later steps would be
        // compared with the wrong lines, so the test stops.
        ASSERT_EQ(view.topLine.Text(), review::UpperCase(s.record));
        const review::LikelyMatches marks = review::MarkShownLikelyMatches(state, view.logList.Lines(), checked);
        const review::LikelyMatch* best = marks.Best();
        if (s.select == 0) {
            // The message is evaluated only when the check fails, and best is not null then.
            EXPECT_EQ(best, nullptr) << best->reason;
            continue;
        }
        // Marks name rows from 0, the plan counts lines from 1.
        const int match = int(s.select) - 1;
        EXPECT_TRUE(std::any_of(marks.marks.begin(), marks.marks.end(),
                                [match](const review::LikelyMatch& m) { return m.row == match; }))
            << "the match is not marked";
        // A best mark is optional, but where given it must be the planned match. They are counted
        // because the test would otherwise pass with no best mark at all.
        if (best) {
            EXPECT_EQ(best->row, match) << best->reason;
            ++bests;
        }
    }
    EXPECT_GT(bests, 0) << "some records have a best mark";
}

// The engine, run over a copy of the folder with the headless windows,
// stops at each record of the plan, lands where the plan says, and after
// the planned Changes leaves exactly the planned files.
TEST(Examples, EngineReviewFollowsThePlan)
{
    TempFolder folder;
    std::filesystem::copy(kExamples, folder.path(), std::filesystem::copy_options::recursive |
                                                        std::filesystem::copy_options::overwrite_existing);
    const std::vector<PlannedStep> plan = ReadPlan(kExamples + "/review.txt");
    // Starts as the shipped files and receives each planned Change by hand, so at the end it
    // describes the folder the engine must have left.
    auto expected = Snapshot(kExamples);

    testing_support::HeadlessView view;
    review::ReviewState state;
    view.ShowFolder(folder.path());
    review::Start(state, view.view);
    for (size_t k = 0; k < plan.size(); ++k) {
        const PlannedStep& s = plan[k];
        SCOPED_TRACE("step " + std::to_string(k + 1));
        if (k > 0)
            review::NextNil(state, view.view);
        ASSERT_TRUE(view.messages.shown.empty());
        ASSERT_EQ(view.topLine.Text(), review::UpperCase(s.record));
        EXPECT_EQ(view.logList.SelectedIndex() + 1, int(s.highlight));
        // The file is read again at each step, so the list shown must include what earlier Changes
        // did to that log.
        EXPECT_EQ(view.logList.lines(), platform::ReadAllLines(folder / s.correspondent));
        // A record without a match gets no Change; the next NextNil passes on from it.
        if (s.select == 0)
            continue;
        view.logList.SetSelectedIndex(int(s.select) - 1);
        const auto code = std::find(review::kReviewCodes.begin(), review::kReviewCodes.end(), s.code);
        // The choice is set by the position of the code in kReviewCodes. Row and code both have to
        // be selected before ChangeDescription, which works from the view.
        view.codeChoice.SetSelectedIndex(int(code - review::kReviewCodes.begin()));
        review::ChangeDescription(state, view.view);
        ASSERT_TRUE(view.messages.shown.empty());

        // What the Change must have left: the match re-marked, the entry gone.
        std::vector<std::string> lines = SplitCrLf(expected.at(s.correspondent));
        std::string& match = lines[s.select - 1];
        ASSERT_EQ(match.substr(match.size() - 4), "????");
        match = match.substr(0, review::MarkerPosition(match) - 1) + "###  " + s.code;
        // Stored back at once, because a later step may change the same log or list and has to
        // build on this result.
        expected[s.correspondent] = testing_support::CrLf(lines);
        std::vector<std::string> entries = SplitCrLf(expected.at(s.missed));
        std::erase(entries, s.removes);
        // Taking out the last entry must remove the list's file, not leave an empty one.
        if (s.after == "deleted")
            expected.erase(s.missed);
        else
            expected[s.missed] = testing_support::CrLf(entries);
        EXPECT_EQ(testing_support::PathExists(folder / s.missed), s.after == "kept");
    }
    // One more step after the last record ends the walk, and the closing message must be the only
    // one of the whole review.
    review::NextNil(state, view.view);
    ASSERT_EQ(view.messages.shown.size(), 1u);
    EXPECT_EQ(view.messages.shown[0].text, "All files checked!");

    // Every file byte for byte: changed lines only where planned.
    const auto after = Snapshot(folder.path());
    // Equal sizes together with each expected name being found mean that no extra file was left
    // behind.
    ASSERT_EQ(after.size(), expected.size());
    for (const auto& [name, bytes] : expected)
        EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name;
    // And the re-marked lines are exactly the planned ones.
    size_t changedLines = 0;
    for (const std::string& name : contest_checks::WalkOrder(kExamples)) {
        const auto a = platform::ReadAllLines(kExamples + "/" + name);
        const auto b = platform::ReadAllLines(folder / name);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
                ++changedLines;
                // A changed line may differ only in its last four characters, the width of a code;
                // the rest of the QSO must stay as it was.
                EXPECT_EQ(a[i].substr(0, a[i].size() - 4), b[i].substr(0, b[i].size() - 4));
            }
    }
    // One changed line for each step with a match: two steps on the same line, or a Change without
    // effect, would make the count too small.
    EXPECT_EQ(changedLines, size_t(std::count_if(plan.begin(), plan.end(), [](const PlannedStep& s) { return s.select != 0; })));
}

} // namespace
