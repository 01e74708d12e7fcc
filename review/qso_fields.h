#pragma once

#include "review/leading_fields.h"
#include "review/log_line.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The fields of a QSO line that the likely matches and the clock offsets
// read, within the QSO part of the line.
namespace review {

// The first fields of a QSO line, up to the time.
struct WhenFields {
    std::string_view mode, date, time;
};

inline WhenFields ReadWhen(FieldWalk& walk)
{
    WhenFields f;
    f.mode = walk.Next();
    f.date = walk.Next();
    f.time = walk.Next();
    return f;
}

// The fields after the time.
struct CallFields {
    std::string_view ownCall, sentExchange, workedCall, receivedExchange;
};

inline CallFields ReadCalls(FieldWalk& walk)
{
    CallFields f;
    f.ownCall = walk.Next();
    walk.Next(); // sent report
    f.sentExchange = walk.Next();
    f.workedCall = walk.Next();
    walk.Next(); // received report
    f.receivedExchange = walk.Next();
    return f;
}

// The QSO part of a line ends at its first review marker; a field that
// reaches past it is no field of the QSO and counts as empty.
class QsoPart {
public:
    explicit QsoPart(std::string_view line) : line_(line)
    {
        const size_t marker = MarkerPosition(line);
        end_ = marker == 0 ? line.size() : marker - 1;
    }
    std::string_view Text() const { return line_.substr(0, end_); }
    std::string_view Field(std::string_view field) const
    {
        if (field.empty() || size_t(field.data() - line_.data()) + field.size() > end_)
            return {};
        return field;
    }

private:
    std::string_view line_;
    size_t end_ = 0;
};

// The QSO fields of a line that the marks and the clock offset look at.
struct QsoFields {
    bool readable = false;
    int band = 0;
    std::string_view mode, date, time, ownCall, sentExchange, workedCall, receivedExchange;
    std::int64_t moment = -1;
};
QsoFields ReadQso(std::string_view line);

// The review code after a line's first marker, blanks skipped: four
// characters at most, empty without a marker.
inline std::string_view CodeOf(std::string_view line)
{
    const size_t marker = MarkerPosition(line);
    if (marker == 0)
        return {};
    size_t at = marker - 1 + kMarkerFound.size();
    while (at < line.size() && line[at] == ' ')
        ++at;
    return line.substr(at, 4);
}

} // namespace review
