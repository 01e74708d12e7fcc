/*
 * Tests how a QSO line is cut into fields, how NIL records and review markers are recognised, and
 * how text is trimmed and case-mapped. The field cases follow one path: the first eight characters
 * go, then one blank-delimited field is dropped per step, so an odd frequency column shifts all
 * the later results. Tables drive the field and NIL tests, while the helpers are checked directly
 * on short strings. Positions count from 1, which leaves 0 free to mean not found.
 */
#include "review/log_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;
using namespace review;

// --- Field rules -------------------------------------------------------------

struct FieldCase {
    // Also becomes part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* label;
    std::string_view line;
    // Expected in lower case whatever the line holds, and empty when no blank follows the call.
    std::string_view call; // ExtractWorkedCall
    // Characters 9 and 10 of what remains after two drops, not a parsed date. With 2007-08-05 in
    // front they are 05; with 07-08-05 0702 character 9 is the blank after the date, which gives a
    // blank and 0.
    std::string_view day;  // ExtractQsoDay
    std::string_view time; // ExtractQsoTime
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FieldCase; failures then show the label instead of a dump of the struct.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.label; }

class FieldRules : public testing::TestWithParam<FieldCase> {};

// In the worked example the first eight characters are "QSO:  35", leaving "10 CW 2007-08-05 ...".
// One drop removes the 10, a second the mode, which puts the date in front; a third reaches 0702,
// and four more pass the time, Q1AA, 599 and 001 to reach the worked call.
TEST_P(FieldRules, TakeTheFieldsTheirStepsLeadTo)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(ExtractWorkedCall(c.line), c.call);
    EXPECT_EQ(ExtractQsoDay(c.line), c.day);
    EXPECT_EQ(ExtractQsoTime(c.line), c.time);
}

// Two shifts traced: with five blanks the rest is " 3510 CW ...", so the first drop removes only
// an empty field, two drops leave "CW 2007-08-05", and characters 9 and 10 are the month, 08. With
// a two-digit frequency the rest starts at CW, two drops leave "0702 Q1AA 599", and the same
// characters are "A ".
INSTANTIATE_TEST_SUITE_P(
    Lines, FieldRules,
    testing::Values(
        FieldCase{"WorkedExample", "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB/P 599 010 ###  NIL_",
                  "q2bb/p", "05", "0702"},
        FieldCase{"FiveDigitsAfterOneBlank", "QSO: 14035 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_",
                  "q2bb", "05", "0702"},
        FieldCase{"FourBlanks", "QSO:    3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010", "q2bb", "05", "0702"},
        // Character 9 is a blank: the frequency survives the first drop and
        // every rule lands one field earlier.
        FieldCase{"FiveBlanks", "QSO:     3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010", "001", "08",
                  "2007-08-05"},
        // The first 8 characters end exactly at the end of the frequency.
        FieldCase{"ThreeDigits", "QSO: 144 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010", "q2bb", "05", "0702"},
        // One or two characters of frequency: one field further on.
        FieldCase{"TwoDigits", "QSO: 50 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_", "599", "A ",
                  "Q1AA"},
        FieldCase{"OneDigit", "QSO: 7 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010", "599", "A ", "Q1AA"},
        FieldCase{"SeveralBlanks", "QSO: 14035  CW   2007-08-05  0702   Q1AA 599  001    Q2BB   599 010",
                  "q2bb", "05", "0702"},
        FieldCase{"TabIsNoSeparator", "QSO: 14035 CW 2007-08-05 0702 Q1AA 599 001\tQ2BB 599 010", "599", "05",
                  "0702"},
        FieldCase{"TabInsideTheTime", "QSO: 14035 CW 2007-08-05 0702\tQ1AA 599 001 Q2BB 599 010", "599", "05",
                  "0702\tQ1AA"},
        // Taking a field with no blank left gives the empty text.
        FieldCase{"CallEndsTheLine", "QSO: 14035 CW 2007-08-05 0702 Q1AA 599 001 Q2BB", "", "05", "0702"},
        // Each drop trims, so blanks after the last field do not help.
        FieldCase{"CallEndsTheLineAfterBlanks", "QSO: 14035 CW 2007-08-05 0702 Q1AA 599 001 Q2BB   ", "", "05",
                  "0702"},
        FieldCase{"DateEndsTheLine", "QSO: 14035 CW 2007-08-05", "", "05", ""},
        FieldCase{"NineCharactersLeft", "QSO: 14035 CW 2007-08-0", "", "0", ""},
        FieldCase{"EightCharactersLeft", "QSO: 14035 CW 2007-08-", "", "", ""},
        FieldCase{"DateNotIsoForm", "QSO: 14035 CW 07-08-05 0702 Q1AA 599 001 Q2BB 599 010", "q2bb", " 0", "0702"},
        FieldCase{"EightCharacters", "QSO: 351", "", "", ""},
        FieldCase{"FourCharacters", "QSO:", "", "", ""},
        FieldCase{"Empty", "", "", "", ""},
        // Only the worked call is lower-cased; the day and time keep the
        // line's case, and bytes from 0x80 up are never changed.
        FieldCase{"CaseAndHighBytes", "QSO: 14035 CW 2007-08-05 07h2 Q1AA 599 001 SP\xC6\xA0Q/P 599 010",
                  "sp\xC6\xA0q/p", "05", "07h2"},
        // Control bytes next to a field are trimmed away; 0x80 and up stay.
        FieldCase{"ControlBytesTrimmed", "QSO: 14035 CW 2007-08-05 0702 Q1AA 599 001 \x01Q2BB\x1F 599",
                  "q2bb", "05", "0702"},
        FieldCase{"AnnotationAfterShortLine", "QSO: 14035 CW 2007-08-05 0702 Q1AA ###  NIL_", "", "05", "0702"}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.label); });

// Runs in the plain suite FieldRules; the table above runs under Lines/FieldRules, so a test
// filter has to name both.
TEST(FieldRules, WorkedExampleGivesTheFileNameAndTheQsoPart)
{
    const std::string_view line = "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB/P 599 010 ###  NIL_";
    EXPECT_EQ(CallToFileName(ExtractWorkedCall(line)), "q2bb_p");
    EXPECT_TRUE(IsQsoLine(line));
    EXPECT_TRUE(IsNilRecord(line));
    const size_t marker = MarkerPosition(line);
    // Must stop the test on 0: marker - 1 would wrap to the largest size_t and substr would return
    // the whole line.
    ASSERT_GT(marker, 0u);
    // The marker position counts from 1, so marker - 1 is the number of characters before it, here
    // including the blank that ends the QSO part.
    EXPECT_EQ(line.substr(0, marker - 1), "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB/P 599 010 ");
}

TEST(FieldRules, CallToFileNameReplacesEveryBackslashAndSlash)
{
    EXPECT_EQ(CallToFileName("a\\b/c"), "a_b_c");
    EXPECT_EQ(CallToFileName("q2bb"), "q2bb");
    EXPECT_EQ(CallToFileName("sp9/q1aa/p"), "sp9_q1aa_p");
    EXPECT_EQ(CallToFileName("\\\\//"), "____");
    EXPECT_EQ(CallToFileName(""), "");
    // Letter case and other bytes are left as they are.
    EXPECT_EQ(CallToFileName("Q2BB\xB9/P"), "Q2BB\xB9_P");
}

// --- Line tests --------------------------------------------------------------

struct NilCase {
    std::string_view line;
    bool nil;
};

class NilRecord : public testing::TestWithParam<NilCase> {};

TEST_P(NilRecord, IsFoundInTheUpperCasedLine)
{
    EXPECT_EQ(IsNilRecord(GetParam().line), GetParam().nil) << '\'' << GetParam().line << '\'';
}

// A match needs a real blank directly before NIL_, in any letter case. A tab or the start of the
// line does not count, yet a later occurrence after a blank still does, and text may follow the
// underscore directly.
INSTANTIATE_TEST_SUITE_P(Lines, NilRecord,
                         testing::Values(NilCase{"QSO: 14035 CW 2007-08-05 0702 Q1AA 599 001 Q2BB ###  NIL_", true},
                                         NilCase{"x ###  nil_", true}, NilCase{"x ###  Nil_", true},
                                         NilCase{"x nIL_x", true}, NilCase{" NIL_", true},
                                         NilCase{"NIL_ at the start", false},
                                         NilCase{"NIL_ at the start and NIL_ later", true},
                                         NilCase{"x\tNIL_", false}, NilCase{"x NIL", false},
                                         NilCase{"x NIL-", false}, NilCase{"x  NIL", false},
                                         NilCase{"x N IL_", false}, NilCase{"", false},
                                         NilCase{"x ###  CALL", false}));

TEST(LineTests, QsoLineAndMarker)
{
    EXPECT_TRUE(IsQsoLine("QSO:"));
    EXPECT_TRUE(IsQsoLine("QSO:x"));
    EXPECT_FALSE(IsQsoLine("qso: 14035"));
    EXPECT_FALSE(IsQsoLine("Qso: 14035"));
    EXPECT_FALSE(IsQsoLine(" QSO: 14035"));
    EXPECT_FALSE(IsQsoLine("QSO"));
    EXPECT_FALSE(IsQsoLine(""));

    // The search is for three hashes and a blank, and the first hit wins. In "abc ####  X" the
    // hashes are characters 5 to 8, so the match starts at 6, where the third hash is followed by
    // the blank.
    EXPECT_EQ(MarkerPosition("abc ### CALL"), 5u);
    EXPECT_EQ(MarkerPosition("abc ###  CALL ### x"), 5u);
    EXPECT_EQ(MarkerPosition("abc ####  X"), 6u);
    EXPECT_EQ(MarkerPosition("abc ###CALL"), 0u);
    EXPECT_EQ(MarkerPosition("abc ###"), 0u);
    EXPECT_EQ(MarkerPosition(""), 0u);
    // The searched form has one blank and the written form two. The first must remain a prefix of
    // the second, or markers written out would not be found again.
    EXPECT_EQ(kMarkerFound, "### ");
    EXPECT_EQ(kMarkerWritten, "###  ");
}

TEST(LineTests, ReviewCodesInTheOrderOfTheChoice)
{
    const std::array<std::string_view, 9> expected = {"????", "_OK_", "CALL", "DUPE", "ERR_",
                                                      "NIL_", "PLOG", "RPRT", "TIME"};
    // Order matters as well as content, since kDefaultCodeIndex selects by position: index 2 is
    // CALL.
    EXPECT_EQ(kReviewCodes, expected);
    EXPECT_EQ(kReviewCodes[kDefaultCodeIndex], "CALL");
}

// --- Text primitives -----------------------------------------------------------

TEST(TextPrimitives, AreDefinedForEveryInput)
{
    EXPECT_EQ(RemoveFirst("abc", 2), "c");
    EXPECT_EQ(RemoveFirst("abc", 3), "");
    EXPECT_EQ(RemoveFirst("abc", 9), "");
    EXPECT_EQ(RemoveFirst("abc", 0), "abc");

    EXPECT_EQ(FirstBlank("a\tb c"), 4u);
    EXPECT_EQ(FirstBlank(" a"), 1u);
    // The sv suffix keeps the trailing zero byte in the view; a plain literal would end before it.
    // Neither the tab nor the zero byte counts as a blank.
    EXPECT_EQ(FirstBlank("a\tb\x00"sv), 0u);
    EXPECT_EQ(FirstBlank(""), 0u);

    // The start counts from 1 and the length is cut at the end of the text, so a start past the
    // end gives an empty result.
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Copy("abc", 3, 2), "c");
    EXPECT_EQ(Copy("abc", 4, 2), "");
    EXPECT_EQ(Copy("", 1, 2), "");

    // Trimming after the drop swallows a run of blanks, so the next field starts at once. A
    // leading blank ends an empty field, and without a blank nothing is dropped.
    EXPECT_EQ(DropField("ab  cd ef"), "cd ef");
    EXPECT_EQ(DropField(" ab"), "ab");
    EXPECT_EQ(DropField(" ab \x01"), "ab");
    EXPECT_EQ(DropField("ab"), "ab");
    EXPECT_EQ(TakeField("ab  cd"), "ab");
    // The blank is looked for before trimming, so a leading blank yields an empty field instead of
    // ab.
    EXPECT_EQ(TakeField(" ab"), "");
    EXPECT_EQ(TakeField("ab"), "");
    // The literal is split because a hex escape takes as many hex digits as follow, and a and b
    // are hex digits.
    EXPECT_EQ(TakeField("\x02" "ab "), "ab");
}

TEST(TextPrimitives, TrimRemovesOnlyBytesUpToBlank)
{
    EXPECT_EQ(Trim("\x00\x01\x1F a b \t\r\n\x20"sv), "a b");
    // Bytes from 0x80 up are negative where char is signed, so a signed comparison with the blank
    // would wrongly trim them.
    EXPECT_EQ(Trim("\x7F" "a\x80"), "\x7F" "a\x80");
    EXPECT_EQ(Trim("\xA0" "a\xFF"), "\xA0" "a\xFF");
    EXPECT_EQ(Trim("\x21"), "\x21");
    EXPECT_EQ(Trim(" \x00 "sv), "");
    EXPECT_EQ(Trim(""), "");
}

TEST(TextPrimitives, CaseMappingChangesOnlyAsciiLetters)
{
    // Holds each byte value once, at the index equal to its value, so the loop below can use b
    // both as index and as input.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    const std::string lower = LowerCase(all);
    const std::string upper = UpperCase(all);
    std::string inPlace = all;
    UpperCaseInPlace(inPlace);
    // The sizes are asserted first because the loop indexes all 256 positions.
    ASSERT_EQ(lower.size(), 256u);
    ASSERT_EQ(upper.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        const int l = (b >= 'A' && b <= 'Z') ? b + 32 : b;
        const int u = (b >= 'a' && b <= 'z') ? b - 32 : b;
        // The cast matters where char is signed: byte 200 would otherwise read as -56 and differ
        // from the expected 200.
        EXPECT_EQ((unsigned char)lower[b], l) << "byte " << b;
        EXPECT_EQ((unsigned char)upper[b], u) << "byte " << b;
        EXPECT_EQ((unsigned char)inPlace[b], u) << "byte " << b;
    }
}

} // namespace
