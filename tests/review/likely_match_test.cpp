// Likely matches of a NIL record among the lines of its correspondent log.

#include "review/likely_match.h"
#include "review/leading_fields.h"
#include "review/log_line.h"

#include "likely_match_fixture.h"
#include "review_fixture.h"

#include <ostream>
#include <random>

namespace {

using namespace review_testing;
using namespace likely_match_testing;

// --- The field walk -------------------------------------------------------------

// The walk gives the very fields (same bytes at the same place in the line)
// that the rules give by dropping and taking, on lines of every shape:
// blanks, tabs and control characters anywhere, short lines, trailing blanks.
TEST(FieldWalk, GivesTheFieldsOfTheRules)
{
    std::vector<std::string> lines = {
        "", "QSO:", "QSO: 3510", "QSO: 3510 ", "QSO:  3510 CW", "QSO: 50 CW 2007-08-05 0702 Q1AA 599 001",
        "QSO:     3510 CW 2007-08-05", "QSO: 144 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_",
        "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010   ", "QSO:  3510\tCW\t2007-08-05 0702",
        "QSO:  3510 CW  \t 2007-08-05 \x01 0702", "QSO:1234567    \x7f\xa0 A  B",
        "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_ \t ",
        "QSO:  3510 CW 2007-08-05 0702                              ", // ends at the time
        "QSO:  3510 CW 2007-08-05 0702 \t\x01                           ",
    };
    std::mt19937 random(20070805);
    const std::string alphabet = " \t\x01\x1f\x20\x7f\xa0" "A1#-";
    const std::string base = "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_";
    for (int n = 0; n < 3000; ++n) {
        std::string line = base;
        for (int edits = int(random() % 6); edits > 0; --edits) {
            const size_t at = random() % (line.size() + 1);
            switch (random() % 4) {
            case 0: line.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            case 1: line.erase(std::min(at, line.size()), 1); break;
            case 2: line.resize(at); break;
            default: line.resize(at); line.append(random() % 40, random() % 2 ? ' ' : '\t'); break;
            }
        }
        lines.push_back(line);
    }
    lines.push_back("QSO:  3554 CW 2024-08-03 1200 Q2BB          599 009  Q0KIS         599 767  ###  _OK_");
    size_t known = 0;
    review::LeadingFieldReader reader;
    for (const std::string& line : lines) {
        // The leading fields read from bit masks, where they settle them,
        // line after line as a pass over a log reads them.
        const review::LeadingFields lead = reader.Read(line);
        if (lead.known) {
            ++known;
            review::FieldWalk walk(line);
            for (const std::string_view got : {lead.mode, lead.date, lead.time}) {
                const std::string_view expected = walk.Next();
                ASSERT_EQ(got, expected) << testing::PrintToString(line);
                ASSERT_EQ(got.data(), expected.data()) << testing::PrintToString(line);
            }
        }

        std::string_view rest = review::DropField(review::RemoveFirst(line, 8));
        review::FieldWalk walk(line);
        for (int field = 0; field < 12; ++field) {
            const std::string_view expected = review::TakeField(rest);
            const std::string_view got = walk.Next();
            ASSERT_EQ(got, expected) << "field " << field << " of " << testing::PrintToString(line);
            if (!expected.empty()) {
                ASSERT_EQ(got.data(), expected.data()) << "field " << field << " of " << testing::PrintToString(line);
            }
            rest = review::DropField(rest);
        }
    }
    EXPECT_TRUE(review::LeadingFieldReader().Read(lines.back()).known) << "the common shape takes the quick way";
    EXPECT_TRUE(review::LeadingFieldReader().Read(base).known);
    EXPECT_GT(known, lines.size() / 2);
}

TEST(LikelyMatches, FlagEveryLineInOrderAndOnlyTheMatches)
{
    Fields far = RowFields();
    far.worked = "K9ZZ";
    Fields sameCall = RowFields();
    sameCall.worked = "Q1AA";
    Fields exchange = far;
    exchange.received = "001";
    const std::vector<std::string> lines = {
        "START-OF-LOG: 3.0", "CALLSIGN: Q2BB", Line(far), Line(RowFields()), Line(sameCall), Line(exchange),
        "END-OF-LOG:",
    };
    const std::string record = review::UpperCase(Line(RecordFields()));
    // The exchange as sent, with a call unlike the record's, marks nothing.
    EXPECT_EQ(review::FindLikelyMatches(record, lines),
              (std::vector<bool>{false, false, false, true, true, false, false}));

    testing_support::HeadlessLineList list;
    list.Assign(std::vector<std::string>(lines));
    EXPECT_EQ(review::FindLikelyMatches(record, list), review::FindLikelyMatches(record, lines));

    EXPECT_TRUE(review::FindLikelyMatches(record, std::vector<std::string>{}).empty());
}

TEST(LikelyMatches, AreOnTheRecordsModeOnPhoneToo)
{
    Fields record = RecordFields();
    record.freq = "14200";
    record.mode = "PH";
    Fields row = RowFields();
    row.freq = "14250";
    row.mode = "PH";
    EXPECT_TRUE(IsLikely(record, row));
    row.mode = "CW";
    EXPECT_FALSE(IsLikely(record, row));
}

// --- The call or the exchange -----------------------------------------------------

struct WhoCase {
    const char* label;
    const char* worked;
    const char* received;
    bool likely;
};

void PrintTo(const WhoCase& c, std::ostream* os) { *os << c.worked << " " << c.received; }

class CallOrExchange : public testing::TestWithParam<WhoCase> {};

// The record's station is Q1AA and sent 001. The exchange alone, without a
// likeness in the call, never marks a row.
TEST_P(CallOrExchange, NearTheRecordsOwnCallNeverByTheExchangeAlone)
{
    const WhoCase& c = GetParam();
    Fields row = RowFields();
    row.worked = c.worked;
    row.received = c.received;
    EXPECT_EQ(IsLikely(RecordFields(), row), c.likely);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallOrExchange,
    testing::Values(WhoCase{"call_equal", "Q1AA", "777", true},
                    WhoCase{"call_busted", "Q1AB", "777", true},
                    WhoCase{"call_swapped", "1QAA", "777", true},
                    WhoCase{"call_lower_case", "q1ab", "777", true},
                    WhoCase{"call_two_apart", "Q2AB", "777", false},
                    WhoCase{"exchange_alone", "K9ZZ", "001", false},
                    WhoCase{"exchange_other", "K9ZZ", "002", false},
                    WhoCase{"exchange_near_is_not_enough", "K9ZZ", "01", false},
                    WhoCase{"record_own_exchange_is_not_it", "K9ZZ", "010", false}),
    LabelName());

TEST(LikelyMatches, CompareExchangesIgnoringCase)
{
    Fields record = RecordFields();
    record.sent = "ab";
    Fields row = RowFields();
    row.received = "Ab";
    const review::LikelyMatches marks =
        review::MarkLikelyMatches(review::UpperCase(Line(record)), std::vector<std::string>{Line(row)});
    ASSERT_EQ(marks.marks.size(), 1u);
    EXPECT_NE(marks.marks[0].reason.find("exchange Ab as sent"), std::string::npos) << marks.marks[0].reason;
}

// The record's worked call is Q2BB, whose log this is: a row that names Q2BB
// (the correspondent logging itself) is nothing special.
TEST(LikelyMatches, LookAtTheRecordsOwnCallNotItsWorkedCall)
{
    Fields row = RowFields();
    row.worked = "Q2BB";
    EXPECT_FALSE(IsLikely(RecordFields(), row));
}

// --- Lines whose fields cannot be read ------------------------------------------

TEST(LikelyMatches, NeverTakeALineWhoseFieldsCannotBeRead)
{
    const std::string good = Line(RowFields());
    ASSERT_EQ(good, "QSO:  3510 CW 2007-08-05 0702 Q2BB 599 010 Q1AB 599 777 ###  ????");
    const std::vector<std::string> lines = {
        good,
        "qso:  3510 CW 2007-08-05 0702 Q2BB 599 010 Q1AB 599 777 ###  ????", // not a QSO line
        "QSO: 50 CW 2007-08-05 0702 Q2BB 599 010 Q1AB 599 777 ###  ????",    // rules land one field on
        "QSO:     3510 CW 2007-08-05 0702 Q2BB 599 010 Q1AB 599 777 ###  ????", // one field early
        "QSO:  3510 CW 2007-8-05 0702 Q2BB 599 010 Q1AB 599 777 ###  ????",  // no YYYY-MM-DD
        "QSO:  3510 CW 2007-08-32 0702 Q2BB 599 010 Q1AB 599 777 ###  ????", // no such day
        "QSO:  3510 CW 2007-08-05 07:02 Q2BB 599 010 Q1AB 599 777 ###  ????", // no HHMM
        "QSO:  3510 CW 2007-08-05 0760 Q2BB 599 010 Q1AB 599 777 ###  ????", // no such minute
        "QSO:  3510 CW 2007-08-05 0702 Q2BB 599 010 ###  ????",              // no worked call
        "QSO:  3510\tCW 2007-08-05 0702 Q2BB 599 010 Q1AB 599 777 ###  ????", // a tab is no blank
        "QSO:",
        "",
    };
    const std::string record = review::UpperCase(Line(RecordFields()));
    std::vector<bool> expected(lines.size(), false);
    expected[0] = true;
    EXPECT_EQ(review::FindLikelyMatches(record, lines), expected);
}

// The rules stop at the review marker: what follows it is no field.
TEST(LikelyMatches, TakeNoFieldFromTheAnnotation)
{
    const std::string record = review::UpperCase(Line(RecordFields()));
    // No received exchange: the code after the marker is not one, even
    // when it reads like the record's sent exchange.
    const std::vector<std::string> lines = {"QSO:  3510 CW 2007-08-05 0702 Q2BB 599 010 K9ZZ 599 ###  001"};
    EXPECT_EQ(review::FindLikelyMatches(record, lines), std::vector<bool>{false});
}

TEST(LikelyMatches, AreNoneForARecordWhoseFieldsCannotBeRead)
{
    const std::vector<std::string> lines = {Line(RowFields()), Line(RowFields())};
    const std::vector<bool> none(2, false);
    Fields noTime = RecordFields();
    noTime.time = "7";
    for (const std::string& record :
         {std::string(), std::string("ANY TEXT"), review::UpperCase(Line(noTime)),
          std::string("QSO: 50 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_")})
        EXPECT_EQ(review::FindLikelyMatches(record, lines), none) << record;
}

// --- The record a review run shows ---------------------------------------------

class ShownRecordRun : public ReviewRun {};

TEST_F(ShownRecordRun, IsTheLastRecordWhileTheListShowsItsCorrespondentLog)
{
    Fields second = RecordFields();
    second.time = "0900";
    second.worked = "Q9ZZ"; // has no log
    folder.Write("q1aa.cbr", Header("Q1AA") + CrLf({Line(RecordFields()), Line(second), "END-OF-LOG:"}));
    Fields far = RowFields();
    far.worked = "K9ZZ";
    far.time = "0704";
    folder.Write("q2bb.cbr", Header("Q2BB") + CrLf({Line(far), Line(RowFields()), "END-OF-LOG:"}));
    ShowFolder();

    EXPECT_TRUE(review::ShownRecord(state).empty()) << "nothing shown yet";
    Start();
    ASSERT_EQ(TopLine(), review::UpperCase(Line(RecordFields())));
    EXPECT_EQ(review::ShownRecord(state), TopLine());
    EXPECT_EQ(review::FindLikelyMatches(review::ShownRecord(state), view.logList),
              (std::vector<bool>{false, false, false, true, false}));

    // The next record's correspondent has no log: the list still shows Q2BB's.
    ExpectIoError([&] { NextNil(); }, platform::kFileNotFound, "File not found");
    EXPECT_TRUE(review::ShownRecord(state).empty());
    EXPECT_EQ(review::FindLikelyMatches(review::ShownRecord(state), view.logList),
              std::vector<bool>(LogList().size(), false));
}

} // namespace

namespace {

using namespace likely_match_testing;
using review::Difference;
using review::ModeClass;

// Two edits mark a row only where the mode's tables make both likely.
TEST(LikelyMatches, TakeTwoEditsOnlyWhenBothAreLikely)
{
    struct Case {
        const char* mode;
        const char* worked;
        bool likely;
    } cases[] = {
        {"CW", "Q1HV", true},   // record station Q1SU: S->H, U->V
        {"CW", "Q1HX", false},  // one Morse-similar, one plain
        {"PH", "Q1HV", false},  // on phone neither is likely
        {"PH", "Q1FT", false},  // S->F a sound-alike, U->T not
        {"RY", "Q1S7", true},   // a lost shift: U printed as 7
        {"MX", "Q1HV", false},  // plain edits only
    };
    for (const Case& c : cases) {
        Fields record = RecordFields();
        record.own = "Q1SU";
        record.mode = c.mode;
        Fields row = RowFields();
        row.mode = c.mode;
        row.worked = c.worked;
        EXPECT_EQ(IsLikely(record, row), c.likely) << c.mode << " " << c.worked;
    }
}

// --- Reasons and the best mark --------------------------------------------------------

TEST(LikelyMatches, SayWhyInWords)
{
    struct Case {
        const char* mode;
        const char* own;
        const char* worked;
        const char* received;
        const char* time;
        const char* reason;
    } cases[] = {
        {"CW", "Q1SA", "Q1HA", "777", "0709",
         "call Q1HA, one Morse-similar letter from Q1SA; 7 min after the record; same band and mode"},
        {"CW", "KE5A", "K5EA", "777", "0702",
         "call K5EA, letters split or joined from KE5A; same minute as the record; same band and mode"},
        {"CW", "Q1SU", "Q1HV", "777", "0700",
         "call Q1HV, two Morse-similar letters from Q1SU; 2 min before the record; same band and mode"},
        {"PH", "Q1BB", "Q1BD", "777", "0702",
         "call Q1BD, one sound-alike letter from Q1BB; same minute as the record; same band and mode"},
        {"RY", "Q2AB", "QWAB", "777", "0702",
         "call QWAB, a shift error from Q2AB; same minute as the record; same band and mode"},
        {"RY", "QOAB", "Q0AB", "777", "0702",
         "call Q0AB, \xC3\x98 and O swapped from QOAB; same minute as the record; same band and mode"},
        {"CW", "Q1AA", "Q1AA", "001", "0702",
         "call Q1AA, the record's own call; exchange 001 as sent; same minute as the record; same band and mode"},
        {"CW", "Q1AA", "Q1AA", "001", "0725",
         "call Q1AA, the record's own call; exchange 001 as sent; 23 min after the record (beyond ten minutes, "
         "the clocks unknown); same band and mode"},
        {"CW", "Q1SA", "Q1HA", "00J", "0702",
         "call Q1HA, one Morse-similar letter from Q1SA; exchange 00J, one Morse-similar character from 001; same "
         "minute as the record; same band and mode"},
        {"MX", "Q1AA", "Q1AB", "777", "0702",
         "call Q1AB, one letter from Q1AA; same minute as the record; same band and mode"},
    };
    for (const Case& c : cases) {
        Fields record = RecordFields();
        record.mode = c.mode;
        record.own = c.own;
        Fields row = RowFields();
        row.mode = c.mode;
        row.worked = c.worked;
        row.received = c.received;
        row.time = c.time;
        const review::LikelyMatches marks =
            review::MarkLikelyMatches(review::UpperCase(Line(record)), std::vector<std::string>{Line(row)});
        ASSERT_EQ(marks.marks.size(), 1u) << c.reason;
        EXPECT_EQ(marks.marks[0].reason, c.reason);
        // A single mark is the best one unless its call is only a plain
        // edit or two likely ones from the record's, with nothing else for it.
        const bool weak = std::string(c.worked) == "Q1AB" || std::string(c.worked) == "Q1HV";
        EXPECT_EQ(marks.marks[0].best, !weak) << c.reason;
    }
}

TEST(LikelyMatches, BestIsTheLikeliestWhenItClearlyLeads)
{
    Fields plain = RowFields(); // Q1AB: a plain edit from Q1AA
    Fields morse = RowFields();
    morse.worked = "Q1AR"; // A .- heard as R .-.
    morse.time = "0708";
    Fields same = RowFields();
    same.worked = "Q1AA";
    same.time = "0833"; // beyond the wider look
    Fields nearer = morse;
    nearer.time = "0703";
    Fields twoMorse = RowFields();
    twoMorse.worked = "Q1RW"; // A heard as R and as W
    const std::string record = review::UpperCase(Line(RecordFields()));
    const std::vector<std::string> lines = {Line(plain), Line(morse), Line(same), Line(nearer), Line(twoMorse)};
    const review::LikelyMatches marks = review::MarkLikelyMatches(record, lines);
    EXPECT_EQ(marks.Flags(lines.size()), (std::vector<bool>{true, true, false, true, true}));
    // Two rows as likely as each other: no best, and their reasons say so.
    EXPECT_EQ(marks.Best(), nullptr);
    for (const review::LikelyMatch& m : marks.marks)
        EXPECT_EQ(m.reason.find("about as likely as another mark") != std::string::npos, m.row == 1 || m.row == 3)
            << m.row << " " << m.reason;

    // Without the farther Morse-similar row, the nearer one leads the plain
    // edits clearly.
    std::vector<std::string> fewer = lines;
    fewer[1] = Line(same);
    const review::LikelyMatches clear = review::MarkLikelyMatches(record, fewer);
    ASSERT_NE(clear.Best(), nullptr);
    EXPECT_EQ(clear.Best()->row, 3);

    // The one-edit rule the marks replace takes no two edits, likely or not.
    review::MarkOptions oneEdit;
    oneEdit.oneEditRule = true;
    EXPECT_EQ(review::MarkLikelyMatches(record, lines, oneEdit).Flags(lines.size()),
              (std::vector<bool>{true, true, false, true, false}));
}

} // namespace

namespace {

using namespace likely_match_testing;

// --- The evidence weighed ------------------------------------------------------------

// `filler` rows of far calls in the window, each with `fillerExchange`, and
// two rows one plain edit from Q1AA: Q1AB with `exchange`, Q1BA with 999.
std::vector<std::string> WindowOf(int filler, const std::string& fillerExchange, const std::string& exchange)
{
    std::vector<std::string> lines;
    for (int i = 0; i < filler; ++i) {
        Fields f = RowFields();
        f.worked = "K" + std::to_string(i) + "ZZ";
        f.received = fillerExchange;
        lines.push_back(Line(f));
    }
    Fields a = RowFields();
    a.received = exchange;
    lines.push_back(Line(a));
    Fields b = RowFields();
    b.worked = "Q1BA";
    b.received = "999";
    lines.push_back(Line(b));
    return lines;
}

// The exchange as sent counts by how rare it is in the window: a serial
// number no other row carries makes its row the best, a zone most rows
// carry leaves the two rows about as likely as each other.
TEST(LikelyMatches, WeighTheExchangeByItsRarityInTheWindow)
{
    Fields record = RecordFields();
    record.sent = "14";
    const std::string line = review::UpperCase(Line(record));
    const struct {
        const char* label;
        int filler;
        const char* fillerExchange;
        bool best;
    } cases[] = {
        {"serial_alone", 20, "777", true},
        {"zone_of_most_rows", 20, "14", false},
        {"zone_of_a_few", 20, "15", true},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = WindowOf(c.filler, c.fillerExchange, "14");
        const review::LikelyMatches marks = review::MarkLikelyMatches(line, lines);
        EXPECT_EQ(marks.Flags(lines.size()).back(), true) << c.label;
        ASSERT_EQ(marks.marks.size(), 2u) << c.label << ": the far calls are never marked";
        EXPECT_EQ(marks.Best() != nullptr, c.best) << c.label;
        if (c.best) {
            EXPECT_EQ(marks.Best()->row, c.filler) << c.label;
        } else {
            EXPECT_NE(marks.marks[0].reason.find("about as likely as another mark"), std::string::npos) << c.label;
            EXPECT_NE(marks.marks[0].reason.find("(as on 20 other rows near in time)"), std::string::npos)
                << marks.marks[0].reason;
        }
    }
}

// A row the cross-check already matched with its own station is rarely the
// busted copy: settled, it needs more than a plain edit to be marked.
TEST(LikelyMatches, WeighTheRowsOwnCode)
{
    const std::string record = review::UpperCase(Line(RecordFields()));
    const struct {
        const char* code;
        const char* worked;
        bool marked;
    } cases[] = {
        {"????", "Q1AB", true}, {"NIL_", "Q1AB", true}, {"_OK_", "Q1AB", false},
        {"CALL", "Q1AB", false}, {"_OK_", "Q1AA", true},
    };
    for (const auto& c : cases) {
        Fields row = RowFields();
        row.code = c.code;
        row.worked = c.worked;
        const review::LikelyMatches marks = review::MarkLikelyMatches(record, std::vector<std::string>{Line(row)});
        EXPECT_EQ(!marks.marks.empty(), c.marked) << c.code << " " << c.worked;
        if (c.marked && std::string(c.code) == "_OK_") {
            EXPECT_NE(marks.marks[0].reason.find("; already settled"), std::string::npos) << marks.marks[0].reason;
        }
    }
}

// Rows up to 90 minutes away are looked at for the call as sent (a contact
// logged late by a right clock), and while the clock offset is unknown also
// for one likely edit of it.
TEST(LikelyMatches, LookWiderForTheOwnCallAndWhileTheClockIsUnknown)
{
    const std::string record = review::UpperCase(Line(RecordFields())); // Q1AA, CW, 0702
    const struct {
        const char* worked;
        const char* time;
        bool unknown, known; // marked without and with a known offset of 0
    } cases[] = {
        {"Q1AA", "0745", true, true},   // the call as sent, 43 min after
        {"Q1AA", "0622", true, true},   // 40 min before
        {"Q1AR", "0745", true, false},  // one Morse-similar letter
        {"Q1AB", "0745", false, false}, // a plain edit is not enough so far away
        {"Q1AA", "0833", false, false}, // beyond 90 minutes
        {"Q1AA", "0710", true, true},   // within the ten minutes
    };
    review::MarkOptions known;
    known.offset.known = true;
    for (const auto& c : cases) {
        Fields row = RowFields();
        row.worked = c.worked;
        row.time = c.time;
        const std::vector<std::string> lines = {Line(row)};
        const review::LikelyMatches wide = review::MarkLikelyMatches(record, lines);
        EXPECT_EQ(!wide.marks.empty(), c.unknown) << c.worked << " " << c.time;
        EXPECT_EQ(!review::MarkLikelyMatches(record, lines, known).marks.empty(), c.known) << c.worked << " " << c.time;
        if (c.unknown && std::string(c.time) != "0710") {
            EXPECT_NE(wide.marks[0].reason.find("(beyond ten minutes, the clocks unknown)"), std::string::npos)
                << wide.marks[0].reason;
        }
    }
    // Nearer in time is likelier: of the same call, the nearer row is the best.
    Fields far = RowFields();
    far.worked = "Q1AA";
    far.time = "0750";
    Fields near = far;
    near.time = "0712";
    const review::LikelyMatches both =
        review::MarkLikelyMatches(record, std::vector<std::string>{Line(far), Line(near)});
    ASSERT_EQ(both.marks.size(), 2u);
    ASSERT_NE(both.Best(), nullptr);
    EXPECT_EQ(both.Best()->row, 1);
}

} // namespace
