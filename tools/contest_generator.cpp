// The one entry of the contest generator, and its presets.

#include "tools/contest_generator.h"

#include "tools/busted_contest.h"
#include "tools/populations.h"

#include <stdexcept>
#include <utility>

namespace contest {

namespace {

// Carries over the files and the records; anything else in the result keeps its default.
GeneratedContest FromBusted(BustedContest&& busted)
{
    GeneratedContest result;
    result.logFiles = std::move(busted.logFiles);
    result.records = std::move(busted.records);
    return result;
}

BustedContest ToBusted(GeneratedContest&& generated)
{
    // Filled by position, so this depends on BustedContest declaring logFiles before records.
    return {std::move(generated.logFiles), std::move(generated.records)};
}

} // namespace

GeneratedContest GenerateContest(const std::string& folder, const GeneratorOptions& o)
{
    // Refused before any population starts writing, so a wrong exchange leaves no files behind.
    if (o.population != Population::Realistic && o.exchange != ExchangeKind::Serial)
        throw std::invalid_argument("only the realistic population sends other exchanges than serial numbers");
    switch (o.population) {
    case Population::RoundRobin:
        if (o.logs < 1 || o.qsosPerLog < 1)
            throw std::invalid_argument("logs and qsosPerLog must be at least 1");
        // Stated as a negated range so that NaN, which fails both comparisons, is refused too; 0
        // and 0.5 are allowed.
        if (!(o.nilShare >= 0 && o.nilShare <= 0.5))
            throw std::invalid_argument("nilShare must lie in 0 .. 0.5");
        return WriteRoundRobinContest(folder, o);
    case Population::Drawn:
        // No records at all is allowed, but there must be at least one station without a log.
        if (o.logs < 2 || o.qsosPerLog < 10 || o.records < 0 || o.others < 1)
            throw std::invalid_argument("a busted contest needs 2 logs or more and 10 QSOs a log");
        return FromBusted(WriteDrawnContest(folder, o));
    case Population::Realistic:
        if (o.logs < 2 || o.others < 1 || o.records < 0)
            throw std::invalid_argument("a realistic contest needs 2 logs or more and one station without a log");
        return FromBusted(WriteRealContest(folder, o));
    }
    // Reached when the value matches none of the cases, such as a number cast to Population.
    throw std::invalid_argument("no such population");
}

// The exchange stays at the default of GeneratorOptions, which must be Serial for GenerateContest
// to accept this population.
GeneratorOptions BustedPreset(const BustedContestOptions& b)
{
    GeneratorOptions o;
    o.population = Population::Drawn;
    o.modes = b.modes;
    o.logs = b.logs;
    o.qsosPerLog = b.qsosPerLog;
    // Fixed here because BustedContestOptions has no such field.
    o.others = 3000;
    o.records = b.records;
    o.seed = b.seed;
    o.contest = "QUELLNOR-BUSTS";
    return o;
}

// Goes through GenerateContest so that its checks apply to the preset too; bad options throw
// std::invalid_argument.
BustedContest WriteBustedContest(const std::string& folder, const BustedContestOptions& options)
{
    return ToBusted(GenerateContest(folder, BustedPreset(options)));
}

// qsosPerLog is not set, and GenerateContest does not check it for this population.
GeneratorOptions RealisticPreset(const RealisticContestOptions& r)
{
    GeneratorOptions o;
    o.population = Population::Realistic;
    o.exchange = r.exchange;
    o.modes = r.modes;
    o.logs = r.logs;
    o.others = r.others;
    o.records = r.records;
    o.seed = r.seed;
    o.contest = "QUELLNOR-REAL";
    return o;
}

BustedContest WriteRealisticContest(const std::string& folder, const RealisticContestOptions& options)
{
    return ToBusted(GenerateContest(folder, RealisticPreset(options)));
}

} // namespace contest
