// The bands of the frequency field, as the marks compare them.

#include "review/band_plan.h"

#include "likely_match_fixture.h"
#include "review_fixture.h"

#include <ostream>

namespace {

using namespace review_testing;
using namespace likely_match_testing;

// --- Band and mode -----------------------------------------------------------------

struct BandCase {
    const char* label;
    const char* recordFreq;
    const char* rowFreq;
    // Only the row's mode varies; the record keeps the one RecordFields() gives, which the CW rows
    // of the table match and the PH rows don't.
    const char* rowMode;
    bool likely;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BandCase; without it a failure would show the struct's raw bytes.
void PrintTo(const BandCase& c, std::ostream* os)
{
    *os << c.recordFreq << " / " << c.rowFreq << " " << c.rowMode;
}

class BandAndMode : public testing::TestWithParam<BandCase> {};

// The two fixture lines match when their frequencies are equal and the mode is CW, so a false
// result comes from the fields replaced here.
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

// The band counts, not the distance: 3510 and 3799 match though 289 kHz apart, while 14351 is one
// kHz past the edge that 14350 still meets. A designator stands for its band, so 50 matches 50125.
// Equal text isn't enough: 5000 against 5000 has no band and is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, BandAndMode,
    testing::Values(
        BandCase{"same_frequency", "3510", "3510", "CW", true}, BandCase{"same_band_80m", "3510", "3799", "CW", true},
        BandCase{"other_band_40m", "3510", "7010", "CW", false}, BandCase{"band_160m", "1830", "1999", "CW", true},
        BandCase{"band_30m", "10105", "10140", "CW", true}, BandCase{"band_20m_edges", "14000", "14350", "CW", true},
        BandCase{"outside_20m", "14010", "14351", "CW", false}, BandCase{"band_17m", "18070", "18168", "CW", true},
        BandCase{"band_15m", "21010", "21440", "CW", true}, BandCase{"band_12m", "24895", "24940", "CW", true},
        BandCase{"band_10m", "28010", "29650", "CW", true}, BandCase{"15m_and_10m", "21010", "28010", "CW", false},
        BandCase{"6m_designator", "50", "50", "CW", true}, BandCase{"6m_designator_and_khz", "50", "50125", "CW", true},
        BandCase{"2m_designator", "144", "144", "CW", true}, BandCase{"2m_and_70cm", "144", "432", "CW", false},
        BandCase{"23cm_designator_case", "1.2G", "1.2g", "CW", true},
        BandCase{"70cm_and_23cm", "432", "1.2G", "CW", false},
        BandCase{"khz_with_fraction", "3510", "3512.5", "CW", true},
        BandCase{"no_band_5mhz", "5000", "5000", "CW", false}, BandCase{"no_number", "3510", "35x0", "CW", false},
        BandCase{"other_mode", "3510", "3510", "PH", false}, BandCase{"mode_case", "3510", "3510", "cw", true},
        BandCase{"ssb", "14200", "14250", "PH", false}),
    LabelName());

} // namespace
