#pragma once

#include "review/review_state.h"

namespace review {

// Shows "All files checked!" and resets the run: log list and top line
// cleared, file index and progress back to 0.
void ReportCompletion(ReviewState& state, const ViewSurfaces& view);

} // namespace review
