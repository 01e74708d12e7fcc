// The fields of a QSO line.

#include "review/qso_fields.h"

#include "review/band_plan.h"
#include "review/cabrillo_time.h"

namespace review {

// Splits a QSO line into views of the caller's text, which must outlive the result; other lines
// give the default fields.
QsoFields ReadQso(std::string_view line)
{
    QsoFields f;
    if (!IsQsoLine(line))
        return f;
    const QsoPart qso(line);
    FieldWalk walk(line);
    const WhenFields when = ReadWhen(walk);
    // Both readers advance one walk, so the calls must be read after the date and time.
    const CallFields calls = ReadCalls(walk);
    f.mode = qso.Field(when.mode);
    f.date = qso.Field(when.date);
    f.time = qso.Field(when.time);
    f.ownCall = qso.Field(calls.ownCall);
    f.sentExchange = qso.Field(calls.sentExchange);
    f.workedCall = qso.Field(calls.workedCall);
    f.receivedExchange = qso.Field(calls.receivedExchange);
    f.band = Band(AlignedFrequency(qso.Text()));
    f.moment = Moment(f.date, f.time);
    f.readable = f.moment >= 0 && !f.mode.empty() && f.band != 0;
    return f;
}

} // namespace review
