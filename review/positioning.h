#pragma once

#include "platform/line_block.h"

#include <string>
#include <string_view>
#include <vector>

namespace review {

// The entry of a correspondent log to select for a record of day `day` and
// time `time`: the first entry k whose day equals the record's, whose time
// is strictly later, and whose next entry is a QSO line. When no entry
// meets that, the second-to-last entry; a log of one line gives that line.
int FirstQsoAfter(const std::vector<std::string>& lines, std::string_view day, std::string_view time);
int FirstQsoAfter(const platform::LineBlock& lines, std::string_view day, std::string_view time);

} // namespace review
