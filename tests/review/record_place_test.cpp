// Where a record stands among the NIL records of its log.

#include "review/record_place.h"

#include <gtest/gtest.h>

namespace {

// Both tests count these entries from 1, so adding or moving one shifts the expected lines and the
// total of 3.
const std::vector<std::string> kLog{
    "START-OF-LOG: 3.0",                                                 // 1
    "QSO:  3510 CW 2007-08-05 0702 Q1AA 599 001 Q2BB 599 010 ###  NIL_", // 2
    "QSO:  3510 CW 2007-08-05 0703 Q1AA 599 002 Q3CC 599 011 ###  _OK_", // 3
    "QSO:  3510 CW 2007-08-05 0704 Q1AA 599 003 Q4DD 599 012 ###  nil_", // 4: any letter case
    "SOAPBOX: NIL_ with no blank before it is no record",                // 5: blank before: a record
    "NIL_ at the start",                                                 // 6: none
    "END-OF-LOG:",                                                       // 7
};

TEST(RecordPlaces, CountsTheRecordsOfTheLogOnce)
{
    struct Case {
        size_t line;
        size_t ordinal;
    };
    // One object answers every case, so a question must not disturb the answers that follow.
    review::RecordPlaces places;
    for (const Case c : {Case{2, 1}, Case{4, 2}, Case{5, 3}, Case{3, 0}, Case{6, 0}, Case{1, 0}, Case{99, 0}}) {
        SCOPED_TRACE(c.line);
        const review::RecordPlace place = places.Of("q1aa.cbr", kLog, c.line);
        EXPECT_EQ(place.ordinal, c.ordinal);
        EXPECT_EQ(place.total, 3u);
    }
}

TEST(RecordPlaces, AnotherLogIsCountedAgain)
{
    review::RecordPlaces places;
    // Asked first so that the places have already met one log when the second comes.
    EXPECT_EQ(places.Of("q1aa.cbr", kLog, 4).total, 3u);
    // Another log of the same length.
    std::vector<std::string> other(kLog.size(), "QSO:  3510 CW 2007-08-05 0702 Q2BB 599 001 Q1AA 599 010 ###  _OK_");
    other[6] = "QSO:  3510 CW 2007-08-05 0702 Q2BB 599 001 Q1AA 599 010 ###  NIL_";
    const review::RecordPlace place = places.Of("q2bb.cbr", other, 7);
    EXPECT_EQ(place.total, 1u);
    EXPECT_EQ(place.ordinal, 1u);
}

} // namespace
