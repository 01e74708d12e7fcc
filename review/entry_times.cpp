#include "review/entry_times.h"

#include "review/cabrillo_time.h"
#include "review/leading_fields.h"
#include "review/log_line.h"
#include "review/qso_fields.h"

#include <algorithm>

namespace review {

class EntryTimesMaker {
public:
    EntryTimes operator()(const platform::LineBlock& block) const { return EntryTimes(block); }
};

EntryTimes::EntryTimes(const platform::LineBlock& block)
{
    const size_t count = block.Count();
    minutes_.resize(count);
    LeadingFieldReader reader;
    // The lines of a log mostly share their date with the line before: its
    // minute 0 is kept with its text (the valid dates only).
    char lastDate[10] = {};
    std::int64_t lastDayStart = -1;
    for (size_t i = 0; i < count; ++i) {
        const std::string_view line = block.Line(i);
        if (!IsQsoLine(line)) {
            minutes_[i] = kNotQso;
            continue;
        }
        // The fields FieldWalk gives: the reader gives the same when it
        // knows them.
        LeadingFields lead = reader.Read(line);
        std::string_view date = lead.date, time = lead.time;
        if (!lead.known) {
            FieldWalk walk(line);
            const WhenFields when = ReadWhen(walk);
            date = when.date;
            time = when.time;
        }
        // Moment(date, time), the date's part taken from the line before
        // when the texts are alike.
        const int minute = MinuteOfDay(time);
        if (minute < 0 || date.size() != 10) {
            minutes_[i] = kUnread;
            continue;
        }
        if (lastDayStart < 0 || !SameDate(date, std::string_view(lastDate, 10))) {
            const std::int64_t dayStart = Moment(date, "0000");
            if (dayStart < 0) {
                minutes_[i] = kUnread;
                continue;
            }
            std::copy(date.begin(), date.end(), lastDate);
            lastDayStart = dayStart;
        }
        const std::int64_t moment = lastDayStart + minute;
        minutes_[i] = moment > INT32_MAX ? kUnread : std::int32_t(moment);
    }
}

const EntryTimes& EntryTimes::Of(const platform::LineBlock& block)
{
    return block.Derived<EntryTimes>(EntryTimesMaker());
}

} // namespace review
