// The moments of QSO lines: the marks' time window across hours, days, months and years.

#include "review/cabrillo_time.h"

#include "likely_match_fixture.h"
#include "review_fixture.h"

#include <ostream>

namespace {

using namespace review_testing;
using namespace likely_match_testing;

// --- The time window -------------------------------------------------------------

struct WhenCase {
    const char* label;
    // Dates are year-month-day, times four digits with hours before minutes: 0755 to 0805 is ten
    // minutes, though as plain numbers they differ by fifty.
    const char* recordDate;
    const char* recordTime;
    const char* rowDate;
    const char* rowTime;
    bool likely;
};

// Gives both moments in full, so the minutes between them can be worked out from the failure
// message.
void PrintTo(const WhenCase& c, std::ostream* os)
{
    *os << c.recordDate << " " << c.recordTime << " / " << c.rowDate << " " << c.rowTime;
}

class TimeWindow : public testing::TestWithParam<WhenCase> {};

// Date and time are set on both sides, since a case may cross midnight; the other fields stay as
// in the fixtures, whose lines match at equal moments.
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

// The limit itself is inside: 0702 takes 0712 and 0652 but not 0713 or 0651. From 2358, 0002 on
// the next day is 4 minutes on and 0009 is 11. The leap day case is 2 minutes only if February has
// 29 days that year. The last case has days 05 and 06 in different months, so comparing the day
// digits alone would accept it.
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

} // namespace
