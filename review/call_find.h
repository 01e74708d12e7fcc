#pragma once

#include "review/line_sequence.h"

#include <string_view>

namespace review {

// The first QSO line of `lines`, looking from entry `from` on and wrapping
// round to the top, whose worked call holds `text` (ASCII letters ignoring
// case, blanks at its ends left out); -1 when none does or the text is
// empty. `from` outside the list starts at the top.
int FindWorkedCall(const LineSequence& lines, std::string_view text, int from);

} // namespace review
