#pragma once

#include "review/line_sequence.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace review {

// The correspondent's clock against the checked log's, in minutes, from the
// two stations' other QSOs with each other (same band and mode): the
// difference most of them agree on within two minutes, then the median of
// the differences to their counterparts nearest in time to it. Known when
// at least two agree.
struct ClockOffset {
    bool known = false;
    int minutes = 0;
    int pairs = 0; // the checked log's other QSOs with the correspondent
};
// `record`: the NIL record (its own and worked call name the pair);
// `checked`: the lines of the log holding it; `shown`: the correspondent's.
ClockOffset FindClockOffset(std::string_view record, std::span<const std::string_view> checked,
                            std::span<const std::string_view> shown);
ClockOffset FindClockOffset(std::string_view record, const std::vector<std::string>& checked,
                            const std::vector<std::string>& shown);
ClockOffset FindClockOffset(std::string_view record, const std::vector<std::string>& checked,
                            const LineSequence& shown);

} // namespace review
