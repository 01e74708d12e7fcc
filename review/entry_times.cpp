#include "review/entry_times.h"

#include "review/cabrillo_time.h"
#include "review/leading_fields.h"
#include "review/log_line.h"
#include "review/qso_fields.h"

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
        const std::int64_t moment = Moment(date, time);
        minutes_[i] = moment < 0 || moment > INT32_MAX ? kUnread : std::int32_t(moment);
    }
}

const EntryTimes& EntryTimes::Of(const platform::LineBlock& block)
{
    return block.Derived<EntryTimes>(EntryTimesMaker());
}

} // namespace review
