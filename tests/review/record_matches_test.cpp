// The best likely match of each record of a folder, made one record at a
// time: what the walk's marks give for that record, kept until the journal
// or the correspondent log changes, and the order by it.

#include "review/record_matches.h"

#include "platform/file_system.h"
#include "review/likely_match.h"
#include "review/qso_fields.h"
#include "review/review.h"
#include "support/headless_surfaces.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

using review::RecordMatch;
using testing_support::CrLf;
using testing_support::TempFolder;

const std::string kExamples = QUELLNOR_EXAMPLES_DIR;

std::string Qso(const char* time, const char* own, const char* worked, const char* code, const char* received = "001")
{
    return std::string("QSO:  3510 CW 2007-08-05 ") + time + " " + own + " 599 001 " + worked + " 599 " + received +
           " ###  " + code;
}

// The sample contest walked as the main window walks it: at each record the
// marks over the log list, against the match the records' table makes.
TEST(RecordMatches, AreTheBestMarkTheWalkGivesEachRecord)
{
    TempFolder folder;
    std::filesystem::copy(kExamples, folder.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    testing_support::HeadlessView view;
    view.ShowFolder(folder.path());
    review::NilRecords records;
    records.Read(view.directory.Path(), view.fileList.names);
    ASSERT_GT(records.size(), size_t(3));

    review::RecordMatches matches;
    review::FolderClocks clocks;
    review::ReviewState state;
    review::CheckedLogLines checked;
    review::Start(state, view.view);
    size_t record = 0, bests = 0, none = 0;
    for (; !state.Completed; review::NextNil(state, view.view)) {
        if (view.topLine.IsEmpty())
            continue;
        SCOPED_TRACE(state.CurrentLine);
        ASSERT_LT(record, records.size());
        ASSERT_EQ(records.Text(record), state.CurrentLine);
        const review::LikelyMatches marks = review::MarkShownLikelyMatches(state, view.logList.Lines(), checked);
        EXPECT_EQ(matches.Known(record), nullptr);
        const RecordMatch& made = matches.Make(records, record, clocks);
        EXPECT_EQ(matches.Known(record), &made);
        if (const review::LikelyMatch* best = marks.Best()) {
            ++bests;
            EXPECT_EQ(made.kind, RecordMatch::Kind::Best);
            EXPECT_EQ(made.row, best->row);
            EXPECT_EQ(made.penalty, best->penalty);
            const std::string call(review::ReadQso(view.logList.Lines()[size_t(best->row)]).workedCall);
            EXPECT_EQ(made.call, call);
            char score[16];
            std::snprintf(score, sizeof score, "%.1f", -best->penalty / 10.0);
            EXPECT_EQ(review::MatchText(made), call + " " + score);
        } else if (!marks.marks.empty()) {
            EXPECT_EQ(made.kind, RecordMatch::Kind::Close);
            EXPECT_EQ(review::MatchText(made), "close");
        } else {
            ++none;
            EXPECT_EQ(made.kind, RecordMatch::Kind::None);
            EXPECT_EQ(review::MatchText(made), "");
        }
        ++record;
    }
    EXPECT_EQ(record, records.size());
    EXPECT_GT(bests, size_t(0));
    EXPECT_EQ(matches.KnownCount(), records.size());
}

// A match is kept until its record is forgotten or its correspondent log
// changes on disk; the order by match puts no mark first, then the close
// ones, then the best by score.
TEST(RecordMatches, AreKeptUntilTheCorrespondentLogChangesAndOrderTheRows)
{
    TempFolder folder;
    folder.Write("q1aa.cbr", CrLf({"START-OF-LOG: 3.0", "CALLSIGN: Q1AA", Qso("0702", "Q1AA", "Q2BB", "NIL_", "010"),
                                   Qso("0800", "Q1AA", "Q3CC", "NIL_", "010"), "END-OF-LOG:"}));
    const auto corr = [&](const char* call) {
        folder.Write("q2bb.cbr",
                     CrLf({"START-OF-LOG: 3.0", "CALLSIGN: Q2BB", Qso("0704", "Q2BB", call, "????"), "END-OF-LOG:"}));
    };
    corr("Q1AB");
    // No log for Q3CC: the record has no match.
    testing_support::HeadlessView view;
    view.ShowFolder(folder.path());
    review::NilRecords records;
    records.Read(view.directory.Path(), view.fileList.names);
    ASSERT_EQ(records.size(), size_t(2));
    review::RecordMatches matches;
    review::FolderClocks clocks;
    EXPECT_EQ(review::MatchText(matches.Make(records, 0, clocks)), "Q1AB 7.4");
    EXPECT_EQ(matches.Make(records, 1, clocks).kind, RecordMatch::Kind::None);
    EXPECT_TRUE(matches.ForgetChangedLogs().empty());

    std::vector<std::uint32_t> rows = {0, 1};
    matches.Sort(rows, false);
    EXPECT_EQ(rows, (std::vector<std::uint32_t>{1, 0}));
    matches.Sort(rows, true);
    EXPECT_EQ(rows, (std::vector<std::uint32_t>{0, 1}));

    corr("Q1AAA"); // another size: another stamp
    EXPECT_EQ(matches.ForgetChangedLogs(), std::vector<size_t>{0});
    EXPECT_EQ(matches.Known(0), nullptr);
    ASSERT_NE(matches.Known(1), nullptr);
    EXPECT_EQ(review::MatchText(matches.Make(records, 0, clocks)).rfind("Q1AAA ", 0), size_t(0));
    matches.Forget(0);
    EXPECT_EQ(matches.Known(0), nullptr);
    // A log that appears where none was: its records' matches are made again.
    folder.Write("q3cc.cbr", CrLf({"START-OF-LOG: 3.0", Qso("0801", "Q3CC", "Q1AB", "????"), "END-OF-LOG:"}));
    EXPECT_EQ(matches.ForgetChangedLogs(), std::vector<size_t>{1});
}

} // namespace
