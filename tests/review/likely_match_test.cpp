// Likely matches of a NIL record among the lines of its correspondent log.

#include "review/likely_match.h"
#include "review/leading_fields.h"
#include "review/log_line.h"

#include "review_fixture.h"

#include <ostream>
#include <random>

namespace {

using namespace review_testing;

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

// --- Near calls ------------------------------------------------------------------

struct NearCase {
    const char* label;
    const char* a;
    const char* b;
    bool near;
};

void PrintTo(const NearCase& c, std::ostream* os) { *os << c.a << " / " << c.b; }

class NearCalls : public testing::TestWithParam<NearCase> {};

TEST_P(NearCalls, AreAtMostOneEditApart)
{
    const NearCase& c = GetParam();
    EXPECT_EQ(review::IsNearCall(c.a, c.b), c.near);
    EXPECT_EQ(review::IsNearCall(c.b, c.a), c.near) << "the test is symmetric";
}

INSTANTIATE_TEST_SUITE_P(
    Table, NearCalls,
    testing::Values(NearCase{"equal", "Q1AA", "Q1AA", true},
                    NearCase{"changed_first", "Q1AA", "K1AA", true},
                    NearCase{"changed_digit", "Q1AA", "Q2AA", true},
                    NearCase{"changed_last", "Q1AA", "Q1AB", true},
                    NearCase{"inserted_inside", "Q1AA", "Q1AXA", true},
                    NearCase{"inserted_at_end", "Q1AA", "Q1AAA", true},
                    NearCase{"inserted_at_start", "Q1AA", "XQ1AA", true},
                    NearCase{"left_out_first", "Q1AA", "1AA", true},
                    NearCase{"left_out_last", "Q1AB", "Q1A", true},
                    NearCase{"swapped_first", "Q1AA", "1QAA", true},
                    NearCase{"swapped_last", "Q1AB", "Q1BA", true},
                    NearCase{"swapped_inside", "Q1AB", "QA1B", true},
                    NearCase{"two_changed", "Q1AA", "Q2AB", false},
                    NearCase{"two_left_out", "Q1AA", "Q1", false},
                    NearCase{"two_inserted", "Q1AA", "Q1AA/P", false},
                    NearCase{"changed_and_inserted", "Q1AA", "Q2AAX", false},
                    NearCase{"swap_and_change", "Q1AB", "1QAC", false},
                    NearCase{"swap_over_three", "Q1AB", "A1QB", false},
                    NearCase{"case_equal", "q1aa", "Q1AA", true},
                    NearCase{"case_changed", "q1ab", "Q1AA", true},
                    NearCase{"case_swapped", "q1ab", "Q1BA", true},
                    NearCase{"portable_one_more", "Q1AA/P", "Q1AA/", true},
                    NearCase{"empty_both", "", "", false},
                    NearCase{"empty_one", "", "Q", false}),
    LabelName());

// --- Lines -------------------------------------------------------------------

// A QSO line with the frequency right-aligned in five columns, as loggers
// write it ('QSO:  3510 CW', 'QSO:   144 CW', 'QSO: 14010 CW').
struct Fields {
    std::string freq = "3510";
    std::string mode = "CW";
    std::string date = "2007-08-05";
    std::string time = "0702";
    std::string own = "Q2BB";
    std::string sent = "010";
    std::string worked = "Q1AB";
    std::string received = "001";
    std::string code = "????";
};

std::string Line(const Fields& f)
{
    std::string line = "QSO: ";
    if (f.freq.size() < 5)
        line.append(5 - f.freq.size(), ' ');
    line += f.freq + " " + f.mode + " " + f.date + " " + f.time + " " + f.own + " 599 " + f.sent + " " +
            f.worked + " 599 " + f.received + " ###  " + f.code;
    return line;
}

// The record: Q1AA logged Q2BB on 80 m CW at 2007-08-05 0702, sent 001.
Fields RecordFields()
{
    Fields f;
    f.own = "Q1AA";
    f.sent = "001";
    f.worked = "Q2BB";
    f.received = "010";
    f.code = "NIL_";
    return f;
}

// A row of Q2BB's log that matches the record by the call alone: Q1AB
// logged, exchange 777 (not the record's).
Fields RowFields()
{
    Fields f;
    f.received = "777";
    return f;
}

bool IsLikely(const Fields& record, const Fields& row)
{
    const std::vector<bool> marks = review::FindLikelyMatches(review::UpperCase(Line(record)), {Line(row)});
    return marks.at(0);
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
    EXPECT_EQ(review::FindLikelyMatches(record, lines),
              (std::vector<bool>{false, false, false, true, true, true, false}));

    testing_support::HeadlessLineList list;
    list.Assign(std::vector<std::string>(lines));
    EXPECT_EQ(review::FindLikelyMatches(record, list), review::FindLikelyMatches(record, lines));

    EXPECT_TRUE(review::FindLikelyMatches(record, std::vector<std::string>{}).empty());
}

// --- The time window -------------------------------------------------------------

struct WhenCase {
    const char* label;
    const char* recordDate;
    const char* recordTime;
    const char* rowDate;
    const char* rowTime;
    bool likely;
};

void PrintTo(const WhenCase& c, std::ostream* os)
{
    *os << c.recordDate << " " << c.recordTime << " / " << c.rowDate << " " << c.rowTime;
}

class TimeWindow : public testing::TestWithParam<WhenCase> {};

TEST_P(TimeWindow, IsTenMinutesEitherSideAcrossHourAndDay)
{
    const WhenCase& c = GetParam();
    Fields record = RecordFields();
    record.date = c.recordDate;
    record.time = c.recordTime;
    Fields row = RowFields();
    row.date = c.rowDate;
    row.time = c.rowTime;
    EXPECT_EQ(IsLikely(record, row), c.likely);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimeWindow,
    testing::Values(WhenCase{"same_minute", "2007-08-05", "0702", "2007-08-05", "0702", true},
                    WhenCase{"ten_after", "2007-08-05", "0702", "2007-08-05", "0712", true},
                    WhenCase{"eleven_after", "2007-08-05", "0702", "2007-08-05", "0713", false},
                    WhenCase{"ten_before", "2007-08-05", "0702", "2007-08-05", "0652", true},
                    WhenCase{"eleven_before", "2007-08-05", "0702", "2007-08-05", "0651", false},
                    WhenCase{"over_the_hour", "2007-08-05", "0755", "2007-08-05", "0805", true},
                    WhenCase{"over_the_hour_out", "2007-08-05", "0755", "2007-08-05", "0806", false},
                    WhenCase{"over_midnight", "2007-08-05", "2358", "2007-08-06", "0002", true},
                    WhenCase{"over_midnight_back", "2007-08-06", "0003", "2007-08-05", "2359", true},
                    WhenCase{"over_midnight_out", "2007-08-05", "2358", "2007-08-06", "0009", false},
                    WhenCase{"same_time_next_day", "2007-08-05", "0702", "2007-08-06", "0702", false},
                    WhenCase{"same_time_next_month", "2007-08-05", "0702", "2007-09-05", "0702", false},
                    WhenCase{"over_month_end", "2007-08-31", "2355", "2007-09-01", "0005", true},
                    WhenCase{"over_year_end", "2007-12-31", "2359", "2008-01-01", "0004", true},
                    WhenCase{"leap_day", "2008-02-29", "2359", "2008-03-01", "0001", true},
                    WhenCase{"day_05_to_06_only_by_DD", "2007-07-05", "2358", "2007-08-06", "0002", false}),
    LabelName());

// --- Band and mode -----------------------------------------------------------------

struct BandCase {
    const char* label;
    const char* recordFreq;
    const char* rowFreq;
    const char* rowMode;
    bool likely;
};

void PrintTo(const BandCase& c, std::ostream* os)
{
    *os << c.recordFreq << " / " << c.rowFreq << " " << c.rowMode;
}

class BandAndMode : public testing::TestWithParam<BandCase> {};

TEST_P(BandAndMode, ComeFromTheFrequencyAndModeFields)
{
    const BandCase& c = GetParam();
    Fields record = RecordFields();
    record.freq = c.recordFreq;
    Fields row = RowFields();
    row.freq = c.rowFreq;
    row.mode = c.rowMode;
    EXPECT_EQ(IsLikely(record, row), c.likely) << Line(record) << "\n" << Line(row);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BandAndMode,
    testing::Values(BandCase{"same_frequency", "3510", "3510", "CW", true},
                    BandCase{"same_band_80m", "3510", "3799", "CW", true},
                    BandCase{"other_band_40m", "3510", "7010", "CW", false},
                    BandCase{"band_160m", "1830", "1999", "CW", true},
                    BandCase{"band_30m", "10105", "10140", "CW", true},
                    BandCase{"band_20m_edges", "14000", "14350", "CW", true},
                    BandCase{"outside_20m", "14010", "14351", "CW", false},
                    BandCase{"band_17m", "18070", "18168", "CW", true},
                    BandCase{"band_15m", "21010", "21440", "CW", true},
                    BandCase{"band_12m", "24895", "24940", "CW", true},
                    BandCase{"band_10m", "28010", "29650", "CW", true},
                    BandCase{"15m_and_10m", "21010", "28010", "CW", false},
                    BandCase{"6m_designator", "50", "50", "CW", true},
                    BandCase{"6m_designator_and_khz", "50", "50125", "CW", true},
                    BandCase{"2m_designator", "144", "144", "CW", true},
                    BandCase{"2m_and_70cm", "144", "432", "CW", false},
                    BandCase{"23cm_designator_case", "1.2G", "1.2g", "CW", true},
                    BandCase{"70cm_and_23cm", "432", "1.2G", "CW", false},
                    BandCase{"khz_with_fraction", "3510", "3512.5", "CW", true},
                    BandCase{"no_band_5mhz", "5000", "5000", "CW", false},
                    BandCase{"no_number", "3510", "35x0", "CW", false},
                    BandCase{"other_mode", "3510", "3510", "PH", false},
                    BandCase{"mode_case", "3510", "3510", "cw", true},
                    BandCase{"ssb", "14200", "14250", "PH", false}),
    LabelName());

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

// The record's station is Q1AA and sent 001.
TEST_P(CallOrExchange, NearTheRecordsOwnCallOrItsSentExchange)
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
                    WhoCase{"exchange_equal", "K9ZZ", "001", true},
                    WhoCase{"exchange_other", "K9ZZ", "002", false},
                    WhoCase{"exchange_near_is_not_enough", "K9ZZ", "01", false},
                    WhoCase{"record_own_exchange_is_not_it", "K9ZZ", "010", false}),
    LabelName());

TEST(LikelyMatches, CompareExchangesIgnoringCase)
{
    Fields record = RecordFields();
    record.sent = "ab";
    Fields row = RowFields();
    row.worked = "K9ZZ";
    row.received = "Ab";
    EXPECT_TRUE(IsLikely(record, row));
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

// --- The errors of each mode ------------------------------------------------------

struct LikenessCase {
    const char* label;
    review::ModeClass mode;
    const char* logged;
    const char* truth;
    review::Difference kind;
    int edits;
    int cost; // half edits
};

void PrintTo(const LikenessCase& c, std::ostream* os) { *os << c.logged << " / " << c.truth; }

class ModeErrors : public testing::TestWithParam<LikenessCase> {};

TEST_P(ModeErrors, AreToldApartFromPlainEdits)
{
    const LikenessCase& c = GetParam();
    const review::Likeness l = review::CompareTexts(c.logged, c.truth, c.mode);
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.cost, c.cost);
    if (c.kind != review::Difference::Far) {
        EXPECT_EQ(l.edits, c.edits);
    }
}

using review::Difference;
using review::ModeClass;

INSTANTIATE_TEST_SUITE_P(
    Table, ModeErrors,
    testing::Values(
        LikenessCase{"cw_h_for_s", ModeClass::Cw, "Q1HA", "Q1SA", Difference::Morse, 1, 1},
        LikenessCase{"cw_v_for_u", ModeClass::Cw, "Q1AV", "Q1AU", Difference::Morse, 1, 1},
        LikenessCase{"cw_6_for_b", ModeClass::Cw, "Q6AB", "QBAB", Difference::Morse, 1, 1},
        LikenessCase{"cw_two_morse", ModeClass::Cw, "Q1HV", "Q1SU", Difference::Morse, 2, 2},
        LikenessCase{"cw_resplit", ModeClass::Cw, "K5EA", "KE5A", Difference::Spacing, 1, 1},
        LikenessCase{"cw_split_a", ModeClass::Cw, "Q1ETB", "Q1AB", Difference::Spacing, 1, 1},
        LikenessCase{"cw_joined_n", ModeClass::Cw, "Q1N", "Q1TE", Difference::Spacing, 1, 1},
        LikenessCase{"cw_a_n_is_plain", ModeClass::Cw, "Q1NA", "Q1AA", Difference::Edit, 1, 2},
        LikenessCase{"cw_morse_and_plain", ModeClass::Cw, "Q1HX", "Q1SA", Difference::Edit, 2, 3},
        LikenessCase{"cw_more_than_two", ModeClass::Cw, "Q2XB", "Q1AA", Difference::Far, 0, 5},
        LikenessCase{"phone_d_for_b", ModeClass::Phone, "Q1BD", "Q1BB", Difference::Sound, 1, 1},
        LikenessCase{"phone_m_for_n", ModeClass::Phone, "Q1MB", "Q1NB", Difference::Sound, 1, 1},
        LikenessCase{"phone_f_for_s", ModeClass::Phone, "Q1FA", "Q1SA", Difference::Sound, 1, 1},
        LikenessCase{"phone_two_sound", ModeClass::Phone, "Q1PT", "Q1BD", Difference::Sound, 2, 2},
        LikenessCase{"phone_h_for_s_is_plain", ModeClass::Phone, "Q1HA", "Q1SA", Difference::Edit, 1, 2},
        LikenessCase{"phone_c_for_b", ModeClass::Phone, "Q1AC", "Q1AB", Difference::Sound, 1, 1},
        LikenessCase{"phone_nine_for_five", ModeClass::Phone, "Q9AB", "Q5AB", Difference::Sound, 1, 1},
        LikenessCase{"phone_y_for_i_is_plain", ModeClass::Phone, "Q1AY", "Q1AI", Difference::Edit, 1, 2},
        LikenessCase{"rtty_figure_for_letter", ModeClass::Rtty, "QWAB", "Q2AB", Difference::Shift, 1, 1},
        LikenessCase{"rtty_lost_letters_shift", ModeClass::Rtty, "Q1-?", "Q1AB", Difference::Shift, 1, 1},
        LikenessCase{"rtty_letters_for_figures", ModeClass::Rtty, "QQWAB", "Q12AB", Difference::Shift, 1, 1},
        LikenessCase{"rtty_zero_for_o", ModeClass::Rtty, "Q0AB", "QOAB", Difference::ZeroO, 1, 1},
        LikenessCase{"rtty_plain", ModeClass::Rtty, "Q1AC", "Q1AB", Difference::Edit, 1, 2},
        LikenessCase{"other_morse_is_plain", ModeClass::Other, "Q1HA", "Q1SA", Difference::Edit, 1, 2},
        LikenessCase{"other_two_edits", ModeClass::Other, "Q1HV", "Q1SU", Difference::Edit, 2, 4},
        LikenessCase{"case_ignored", ModeClass::Cw, "q1sa", "Q1SA", Difference::Equal, 0, 0},
        LikenessCase{"empty", ModeClass::Cw, "", "Q1SA", Difference::Far, 0, 99}),
    LabelName());

TEST(ModeErrors, ModesFallIntoTheirClasses)
{
    for (const char* m : {"CW", "cw"})
        EXPECT_EQ(review::ClassOfMode(m), ModeClass::Cw) << m;
    for (const char* m : {"PH", "SSB", "FM", "AM", "ph"})
        EXPECT_EQ(review::ClassOfMode(m), ModeClass::Phone) << m;
    for (const char* m : {"RY", "RTTY", "DG", "PSK31", "FT8"})
        EXPECT_EQ(review::ClassOfMode(m), ModeClass::Rtty) << m;
    for (const char* m : {"", "MX", "C W"})
        EXPECT_EQ(review::ClassOfMode(m), ModeClass::Other) << m;
}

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

// --- The clock offset --------------------------------------------------------------

// Q1AA's log (checked) and Q2BB's (shown): the pair's other QSOs, Q2BB's
// clock `offset` minutes off, `pairs` of them.
struct PairLogs {
    std::vector<std::string> checked, shown;
};

PairLogs MakePairLogs(const std::vector<int>& offsets)
{
    PairLogs logs;
    const char* times[] = {"0100", "0300", "0500", "1000", "1300", "1600"};
    for (size_t i = 0; i < offsets.size(); ++i) {
        Fields mine = RecordFields();
        mine.time = times[i];
        mine.code = "_OK_";
        logs.checked.push_back(Line(mine));
        Fields theirs = RowFields();
        theirs.worked = "Q1AA";
        const int minute = std::stoi(std::string(times[i]).substr(0, 2)) * 60 + offsets[i];
        theirs.time = {char('0' + minute / 600), char('0' + minute / 60 % 10), char('0' + minute % 60 / 10),
                       char('0' + minute % 10)};
        theirs.code = "_OK_";
        logs.shown.push_back(Line(theirs));
    }
    Fields record = RecordFields(); // the record itself, in the checked log, has no counterpart
    logs.checked.push_back(Line(record));
    return logs;
}

TEST(ClockOffset, IsTheMedianWhenTwoAgree)
{
    struct Case {
        const char* label;
        std::vector<int> offsets;
        bool known;
        int minutes;
    } cases[] = {
        {"whole_hour", {60, 60, 61}, true, 60},
        {"drift", {5, 6, 7, 6}, true, 6},
        {"hour_back", {-60, -59}, true, -59},
        {"one_pair_only", {60}, false, 0},
        {"none_agree", {5, 30}, false, 0},
        {"one_outlier", {6, 6, 45}, true, 6},
        {"none", {}, false, 0},
    };
    const std::string record = review::UpperCase(Line(RecordFields()));
    for (const Case& c : cases) {
        const PairLogs logs = MakePairLogs(c.offsets);
        const review::ClockOffset offset = review::FindClockOffset(record, logs.checked, logs.shown);
        EXPECT_EQ(offset.known, c.known) << c.label;
        EXPECT_EQ(offset.pairs, int(c.offsets.size())) << c.label;
        if (c.known) {
            EXPECT_EQ(offset.minutes, c.minutes) << c.label;
        }
    }
}

TEST(ClockOffset, PairsOnlyQsosOfTheSameBandAndMode)
{
    PairLogs logs = MakePairLogs({60, 60});
    for (std::string& line : logs.shown)
        line.replace(line.find(" CW "), 4, " PH ");
    const std::string record = review::UpperCase(Line(RecordFields()));
    EXPECT_FALSE(review::FindClockOffset(record, logs.checked, logs.shown).known);
}

TEST(ClockOffset, CentresTheWindow)
{
    const PairLogs logs = MakePairLogs({62, 61, 62});
    Fields row = RowFields(); // Q1AB, 62 minutes after the record by Q2BB's clock
    row.time = "0804";
    std::vector<std::string> shown = logs.shown;
    shown.push_back(Line(row));
    const std::string record = review::UpperCase(Line(RecordFields()));
    for (const review::LikelyMatch& m : review::MarkLikelyMatches(record, shown).marks)
        ADD_FAILURE() << shown[size_t(m.row)] << " " << m.reason;

    review::MarkOptions options;
    options.offset = review::FindClockOffset(record, logs.checked, shown);
    ASSERT_TRUE(options.offset.known);
    EXPECT_EQ(options.offset.minutes, 62);
    const review::LikelyMatches marks = review::MarkLikelyMatches(record, shown, options);
    ASSERT_EQ(marks.marks.size(), 1u);
    EXPECT_EQ(marks.marks[0].row, int(shown.size()) - 1);
    EXPECT_EQ(marks.marks[0].reason,
              "call Q1AB, one letter from Q1AA; 62 min after the record (clock offset of this log +62 min); "
              "same band and mode");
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
        {"CW", "Q1AA", "K9ZZ", "001", "0702",
         "call K9ZZ, unlike Q1AA; exchange 001 as sent; same minute as the record; same band and mode"},
        {"CW", "Q1SA", "Q1HX", "00J", "0702",
         "call Q1HX, two letters from Q1SA; exchange 00J, one Morse-similar character from 001; same minute as "
         "the record; same band and mode"},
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
        EXPECT_TRUE(marks.marks[0].best) << "a single mark is the best one";
    }
}

TEST(LikelyMatches, BestIsTheLikeliestThenTheNearestInTime)
{
    Fields plain = RowFields(); // Q1AB: a plain edit from Q1AA
    Fields morse = RowFields();
    morse.worked = "Q1AR"; // A .- heard as R .-.
    morse.time = "0708";
    Fields same = RowFields();
    same.worked = "Q1AA";
    same.time = "0713"; // outside the window
    Fields nearer = morse;
    nearer.time = "0703";
    Fields twoMorse = RowFields();
    twoMorse.worked = "Q1RW"; // A heard as R and as W
    const std::string record = review::UpperCase(Line(RecordFields()));
    const std::vector<std::string> lines = {Line(plain), Line(morse), Line(same), Line(nearer), Line(twoMorse)};
    const review::LikelyMatches marks = review::MarkLikelyMatches(record, lines);
    ASSERT_EQ(marks.marks.size(), 4u);
    ASSERT_NE(marks.Best(), nullptr);
    EXPECT_EQ(marks.Best()->row, 3);
    EXPECT_EQ(marks.Flags(lines.size()), (std::vector<bool>{true, true, false, true, true}));

    // The one-edit rule the marks replace takes no two edits, likely or not.
    review::MarkOptions oneEdit;
    oneEdit.oneEditRule = true;
    EXPECT_EQ(review::MarkLikelyMatches(record, lines, oneEdit).Flags(lines.size()),
              (std::vector<bool>{true, true, false, true, false}));
}

} // namespace
