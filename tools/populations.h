#pragma once

#include "tools/busted_contest.h"
#include "tools/contest_generator.h"

#include <string>

// The populations of GenerateContest, each its own sequence of steps; the
// options are checked before (contest_generator.cpp).
namespace contest {

GeneratedContest WriteRoundRobinContest(const std::string& folder, const GeneratorOptions& options);
BustedContest WriteDrawnContest(const std::string& folder, const GeneratorOptions& options);
BustedContest WriteRealContest(const std::string& folder, const GeneratorOptions& options);

} // namespace contest
