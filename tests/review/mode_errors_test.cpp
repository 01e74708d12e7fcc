// The errors of each mode in a logged call or exchange.

#include "review/mode_errors.h"

#include "likely_match_fixture.h"
#include "review_fixture.h"

#include <ostream>

namespace {

using namespace review_testing;
using namespace likely_match_testing;

// --- Near calls ------------------------------------------------------------------

struct NearCase {
    const char* label;
    const char* a;
    const char* b;
    // The expected answer for both orders of the pair. Two empty texts are equal and still expect
    // false, so this is more than a count of edits.
    bool near;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// NearCase; without it a failing case is printed as raw bytes.
void PrintTo(const NearCase& c, std::ostream* os)
{
    *os << c.a << " / " << c.b;
}

class NearCalls : public testing::TestWithParam<NearCase> {};

TEST_P(NearCalls, AreAtMostOneEditApart)
{
    const NearCase& c = GetParam();
    EXPECT_EQ(review::IsNearCall(c.a, c.b), c.near);
    // The table gives each pair in one order only. Turned round, an insertion becomes an omission:
    // Q1AA to Q1AXA gains the X, Q1AXA to Q1AA loses it.
    EXPECT_EQ(review::IsNearCall(c.b, c.a), c.near) << "the test is symmetric";
}

// One edit is a changed, added or left out character, or two neighbours swapped. Q1AB and A1QB
// swap characters that are not neighbours, which makes two changes, so they are not near. Letter
// case is folded before counting: q1ab and Q1AA differ in the last letter alone. An empty call is
// near nothing, although "" and "Q" are one insertion apart.
INSTANTIATE_TEST_SUITE_P(
    Table, NearCalls,
    testing::Values(
        NearCase{"equal", "Q1AA", "Q1AA", true}, NearCase{"changed_first", "Q1AA", "K1AA", true},
        NearCase{"changed_digit", "Q1AA", "Q2AA", true}, NearCase{"changed_last", "Q1AA", "Q1AB", true},
        NearCase{"inserted_inside", "Q1AA", "Q1AXA", true}, NearCase{"inserted_at_end", "Q1AA", "Q1AAA", true},
        NearCase{"inserted_at_start", "Q1AA", "XQ1AA", true}, NearCase{"left_out_first", "Q1AA", "1AA", true},
        NearCase{"left_out_last", "Q1AB", "Q1A", true}, NearCase{"swapped_first", "Q1AA", "1QAA", true},
        NearCase{"swapped_last", "Q1AB", "Q1BA", true}, NearCase{"swapped_inside", "Q1AB", "QA1B", true},
        NearCase{"two_changed", "Q1AA", "Q2AB", false}, NearCase{"two_left_out", "Q1AA", "Q1", false},
        NearCase{"two_inserted", "Q1AA", "Q1AA/P", false}, NearCase{"changed_and_inserted", "Q1AA", "Q2AAX", false},
        NearCase{"swap_and_change", "Q1AB", "1QAC", false}, NearCase{"swap_over_three", "Q1AB", "A1QB", false},
        NearCase{"case_equal", "q1aa", "Q1AA", true}, NearCase{"case_changed", "q1ab", "Q1AA", true},
        NearCase{"case_swapped", "q1ab", "Q1BA", true}, NearCase{"portable_one_more", "Q1AA/P", "Q1AA/", true},
        NearCase{"empty_both", "", "", false}, NearCase{"empty_one", "", "Q", false}),
    LabelName());

// --- The errors of each mode ------------------------------------------------------

struct LikenessCase {
    const char* label;
    // The same pair is judged differently by mode: Q1HA for Q1SA is a Morse error of cost 1 in Cw,
    // but a plain edit of cost 2 in Phone and Other.
    review::ModeClass mode;
    const char* logged;
    const char* truth;
    // One plain edit among the errors makes the whole comparison an Edit, as in Q1HX for Q1SA.
    review::Difference kind;
    int edits;
    // An error typical of the mode costs 1 and a plain edit 2. Q1HX for Q1SA is H for S (1) and X
    // for A (2): two edits, cost 3.
    int cost; // half edits
};

// The mode is not printed, so the Cw, Phone and Other rows for Q1HA / Q1SA read alike here.
void PrintTo(const LikenessCase& c, std::ostream* os)
{
    *os << c.logged << " / " << c.truth;
}

class ModeErrors : public testing::TestWithParam<LikenessCase> {};

TEST_P(ModeErrors, AreToldApartFromPlainEdits)
{
    const LikenessCase& c = GetParam();
    // The logged text goes first and the true one second; unlike the near calls, the pair is
    // compared in this order only.
    const review::Likeness l = review::CompareTexts(c.logged, c.truth, c.mode);
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.cost, c.cost);
    // A Far result promises no count of edits, so the 0 in those rows is a filler. Its cost is
    // still checked above.
    if (c.kind != review::Difference::Far) {
        EXPECT_EQ(l.edits, c.edits);
    }
}

using review::Difference;
using review::ModeClass;

// The Cw rows rest on the code's elements: H is S with one more dot, 5E and E5 are both six dots
// sent with the gap elsewhere, and ET run together is A. A and N have the same elements reversed,
// which counts as plain. In Rtty a whole run under the wrong shift is one edit: QW for 12 costs 1,
// not 2. Zero and O do not share a key, hence a kind of their own. Four half edits still give
// Edit, while the row of five is Far.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeErrors,
    testing::Values(LikenessCase{"cw_h_for_s", ModeClass::Cw, "Q1HA", "Q1SA", Difference::Morse, 1, 1},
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
                    LikenessCase{"rtty_letters_for_figures", ModeClass::Rtty, "QQWAB", "Q12AB", Difference::Shift, 1,
                                 1},
                    LikenessCase{"rtty_zero_for_o", ModeClass::Rtty, "Q0AB", "QOAB", Difference::ZeroO, 1, 1},
                    LikenessCase{"rtty_plain", ModeClass::Rtty, "Q1AC", "Q1AB", Difference::Edit, 1, 2},
                    LikenessCase{"other_morse_is_plain", ModeClass::Other, "Q1HA", "Q1SA", Difference::Edit, 1, 2},
                    LikenessCase{"other_two_edits", ModeClass::Other, "Q1HV", "Q1SU", Difference::Edit, 2, 4},
                    LikenessCase{"case_ignored", ModeClass::Cw, "q1sa", "Q1SA", Difference::Equal, 0, 0},
                    LikenessCase{"empty", ModeClass::Cw, "", "Q1SA", Difference::Far, 0, 99}),
    LabelName());

// The plain TEST can share the name ModeErrors with the fixture, because the instantiated cases
// run under Table/ModeErrors.
TEST(ModeErrors, ModesFallIntoTheirClasses)
{
    for (const char* m : {"CW", "cw"})
        EXPECT_EQ(review::ClassOfMode(m), ModeClass::Cw) << m;
    for (const char* m : {"PH", "SSB", "FM", "AM", "ph"})
        EXPECT_EQ(review::ClassOfMode(m), ModeClass::Phone) << m;
    // The class is wider than its name: other digital modes such as PSK31 and FT8 fall into it
    // too.
    for (const char* m : {"RY", "RTTY", "DG", "PSK31", "FT8"})
        EXPECT_EQ(review::ClassOfMode(m), ModeClass::Rtty) << m;
    // Empty and unknown modes get a class instead of an error, and a blank inside the name is not
    // dropped, so "C W" is not CW.
    for (const char* m : {"", "MX", "C W"})
        EXPECT_EQ(review::ClassOfMode(m), ModeClass::Other) << m;
}

} // namespace
