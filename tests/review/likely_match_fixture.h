#pragma once

// The QSO lines of the likely-match tests: a record of Q1AA and the rows of
// its correspondent Q2BB, field by field.

#include "review/likely_match.h"
#include "review/log_line.h"

#include <string>
#include <vector>

namespace likely_match_testing {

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

inline std::string Line(const Fields& f)
{
    std::string line = "QSO: ";
    if (f.freq.size() < 5)
        line.append(5 - f.freq.size(), ' ');
    line += f.freq + " " + f.mode + " " + f.date + " " + f.time + " " + f.own + " 599 " + f.sent + " " + f.worked +
            " 599 " + f.received + " ###  " + f.code;
    return line;
}

// The record: Q1AA logged Q2BB on 80 m CW at 2007-08-05 0702, sent 001.
inline Fields RecordFields()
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
inline Fields RowFields()
{
    Fields f;
    f.received = "777";
    return f;
}

inline bool IsLikely(const Fields& record, const Fields& row)
{
    const std::vector<bool> marks = review::FindLikelyMatches(review::UpperCase(Line(record)), {Line(row)});
    return marks.at(0);
}

} // namespace likely_match_testing
