// The journal is only ever an ordinary file of the folder itself: a link
// (out of the folder or into it), a FIFO or a folder in its place is
// neither read nor appended; Start says once that it cannot be used and the
// review goes on without it.

#include "review/journaled_review.h"

#include "support/systems.h"
#include "review_fixture.h"

#include <filesystem>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

using namespace review_testing;
using testing_support::TempFolder;

const std::string kRecord = Qso("05", "0702", "Q1AA", "Q2BB", "NIL_", "001");
const std::string kMatch = Qso("05", "0705", "Q2BB", "Q1AB", "????", "010", "001");
const std::string kRemarked = kMatch.substr(0, kMatch.find("### ")) + "###  CALL";
const std::string kQ2bb = Header("Q2BB") + CrLf({kMatch, "END-OF-LOG:"});

enum class Place { LinkOut, LinkIn, Fifo, Folder };

struct PlaceCase {
    const char* label;
    Place place;
};

const PlaceCase kPlaces[] = {
    {"link_out_of_the_folder", Place::LinkOut},
    {"link_to_a_file_of_the_folder", Place::LinkIn},
    {"fifo", Place::Fifo},
    {"folder", Place::Folder},
};

class JournalPlace : public testing::TestWithParam<PlaceCase> {
protected:
    // The journal another program left holds a begun row without its end:
    // a Change of q2bb.cbr line 3 cut short.
    std::string CutShortJournal() const
    {
        review::JournalRow begun;
        begun.time = "2024-08-05T19:02:14Z";
        begun.operatorName = "ada";
        begun.host = "desk1";
        begun.event = review::kEventChange;
        begun.change = "1-2024-08-05T19:02:14Z-1";
        begun.log = "q1aa.cbr";
        begun.line = 3;
        begun.record = kRecord;
        begun.correspondent = "q2bb.cbr";
        begun.changedLine = 3;
        begun.before = kMatch;
        begun.after = kRemarked;
        begun.code = "CALL";
        begun.missed = "missed/q1ab.err";
        begun.result = review::kResultBegun;
        return review::JournalHeader() + review::FormatJournalRow(begun);
    }
};

TEST_P(JournalPlace, IsNeitherReadNorAppendedAndStartSaysSoOnce)
{
    const Place place = GetParam().place;
#if defined(_WIN32)
    if (place == Place::LinkOut || place == Place::LinkIn)
        GTEST_SKIP() << kNoSymlinks;
    if (place == Place::Fifo)
        GTEST_SKIP() << "Windows has no FIFO in a folder";
#endif
    TempFolder root;
    const std::string folder = root / "contest";
    root.Write("contest/q1aa.cbr", Header("Q1AA") + CrLf({kRecord, "END-OF-LOG:"}));
    root.Write("contest/q2bb.cbr", kQ2bb);
    root.Write("contest/missed/q1ab.err", "Q2BB\r\n");
    const std::string journal = folder + "/" + std::string(review::kJournalName);
    std::string target; // what the link leads to
    switch (place) {
    case Place::LinkOut: target = root.Write("outside/quellnor-journal.csv", CutShortJournal()); break;
    case Place::LinkIn: target = root.Write("contest/notes.csv", CutShortJournal()); break;
    case Place::Fifo:
#if !defined(_WIN32)
        ASSERT_EQ(::mkfifo(journal.c_str(), 0644), 0);
#endif
        break;
    case Place::Folder: root.MakeFolder("contest/quellnor-journal.csv"); break;
    }
    if (!target.empty())
        std::filesystem::create_symlink(target, journal);

    for (int sitting = 0; sitting < 2; ++sitting) {
        SCOPED_TRACE(sitting);
        testing_support::HeadlessView view;
        view.ShowFolder(folder);
        view.messages.answers = {true, true}; // Yes to any "Change cut short"
        review::ReviewState state;
        review::JournaledReview journaled;
        journaled.Start(state, view.view);
        ASSERT_EQ(view.messages.shown.size(), 1u);
        EXPECT_EQ(view.messages.shown[0], (ShownMessage{"information", review::JournalNotUsableText(), "Quellnor"}));
        EXPECT_EQ(view.topLine.Text(), kRecord);
        EXPECT_FALSE(journaled.ShownDecision());
        if (sitting == 0) {
            // Nothing was finished on that file's word.
            EXPECT_EQ(ReadBytes(root / "contest/q2bb.cbr"), kQ2bb);
            EXPECT_EQ(ReadBytes(root / "contest/missed/q1ab.err"), "Q2BB\r\n");
            // The review goes on: Change writes the log, not the journal.
            view.logList.SetSelectedIndex(2);
            journaled.Change(state, view.view);
            EXPECT_EQ(ReadBytes(root / "contest/q2bb.cbr"), Header("Q2BB") + CrLf({kRemarked, "END-OF-LOG:"}));
            EXPECT_EQ(view.messages.shown.size(), 1u);
        }
    }
    if (!target.empty()) {
        EXPECT_TRUE(std::filesystem::is_symlink(journal));
        EXPECT_EQ(ReadBytes(target), CutShortJournal());
    } else if (place == Place::Fifo) {
        EXPECT_TRUE(std::filesystem::is_fifo(journal));
    } else {
        EXPECT_TRUE(std::filesystem::is_directory(journal));
        EXPECT_TRUE(std::filesystem::is_empty(journal));
    }
    EXPECT_THROW(review::ReadJournal(folder), platform::NotOrdinaryFile);
}

INSTANTIATE_TEST_SUITE_P(Table, JournalPlace, testing::ValuesIn(kPlaces), LabelName{});

} // namespace
