// generate_contest: writes a synthetic contest folder of annotated logs.
//
//   generate_contest [options] FOLDER
//     --logs N            stations that sent a log (10)
//     --qsos M            QSO lines per log (200)
//     --nil-share X       share of QSO lines that are NIL records (0.01)
//     --seed S            (1)
//     --bands low|high|vhf|mixed            (low: 3.5 and 7 MHz)
//     --frequency aligned|single            (aligned: 'QSO:  3510')
//     --columns aligned|single              (aligned)
//     --portable-share X  share of stations signing /P (0)
//     --mixed-names       .cbr and .log, some names upper case
//     --record-step L     instead: one record whose correspondent log has L lines
//     --list              print every NIL record and its match
//
//   The population (round-robin unless told) and the options of the others:
//     --population round-robin|drawn|realistic
//                         drawn: as WriteBustedContest writes them (40 logs of
//                         500 QSOs, 300 records); realistic: as the quality
//                         bench's (150 logs, 3,000 others, 400 records)
//     --records N         NIL records planted (drawn, realistic)
//     --others N          stations that sent no log (drawn, realistic)
//     --modes cw|phone|rtty|mixed           (drawn, realistic; cw)
//     --exchange cq|itu|serial|state        (realistic; cq)

#include "tools/busted_contest.h"
#include "tools/contest_generator.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Usage(const char* why)
{
    std::fprintf(stderr, "generate_contest: %s\n", why);
    std::fprintf(stderr,
                 "usage: generate_contest [--logs N] [--qsos M] [--nil-share X] [--seed S]\n"
                 "       [--bands low|high|vhf|mixed] [--frequency aligned|single] [--columns aligned|single]\n"
                 "       [--portable-share X] [--mixed-names] [--record-step L] [--list]\n"
                 "       [--population round-robin|drawn|realistic] [--records N] [--others N]\n"
                 "       [--modes cw|phone|rtty|mixed] [--exchange cq|itu|serial|state] FOLDER\n");
    std::exit(2);
}

contest::Bands ParseBands(const std::string& v)
{
    if (v == "low")
        return contest::Bands::Low;
    if (v == "high")
        return contest::Bands::High;
    if (v == "vhf")
        return contest::Bands::Vhf;
    if (v == "mixed")
        return contest::Bands::Mixed;
    Usage("unknown --bands");
}

contest::GeneratorOptions DefaultsOf(const std::string& v)
{
    if (v == "round-robin")
        return {};
    if (v == "drawn")
        return contest::BustedPreset({});
    if (v == "realistic")
        return contest::RealisticPreset({});
    Usage("unknown --population");
}

contest::ContestModes ParseModes(const std::string& v)
{
    if (v == "cw")
        return contest::ContestModes::Cw;
    if (v == "phone")
        return contest::ContestModes::Phone;
    if (v == "rtty")
        return contest::ContestModes::Rtty;
    if (v == "mixed")
        return contest::ContestModes::Mixed;
    Usage("unknown --modes");
}

contest::ExchangeKind ParseExchange(const std::string& v)
{
    if (v == "cq")
        return contest::ExchangeKind::CqZone;
    if (v == "itu")
        return contest::ExchangeKind::ItuZone;
    if (v == "serial")
        return contest::ExchangeKind::Serial;
    if (v == "state")
        return contest::ExchangeKind::StateOrPower;
    Usage("unknown --exchange");
}

bool ParseAligned(const std::string& v, const char* what)
{
    if (v == "aligned")
        return true;
    if (v == "single")
        return false;
    Usage(what);
}

} // namespace

int main(int argc, char** argv)
{
    // The population's defaults first, whichever place --population has.
    contest::GeneratorOptions options = DefaultsOf("round-robin");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--population")
            options = DefaultsOf(argv[i + 1]);
    std::string folder;
    long recordStep = 0;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage(("missing value of " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--logs")
            options.logs = std::stoi(value());
        else if (arg == "--qsos")
            options.qsosPerLog = std::stoi(value());
        else if (arg == "--nil-share")
            options.nilShare = std::stod(value());
        else if (arg == "--seed")
            options.seed = std::stoull(value());
        else if (arg == "--bands")
            options.bands = ParseBands(value());
        else if (arg == "--frequency")
            options.style.frequency = ParseAligned(value(), "unknown --frequency")
                                          ? contest::FrequencyLayout::RightAligned
                                          : contest::FrequencyLayout::SingleBlank;
        else if (arg == "--columns")
            options.style.alignedColumns = ParseAligned(value(), "unknown --columns");
        else if (arg == "--portable-share")
            options.portableShare = std::stod(value());
        else if (arg == "--mixed-names")
            options.fileNames = contest::FileNames::Mixed;
        else if (arg == "--record-step")
            recordStep = std::stol(value());
        else if (arg == "--list")
            list = true;
        else if (arg == "--population")
            value(); // taken above
        else if (arg == "--records")
            options.records = std::stoi(value());
        else if (arg == "--others")
            options.others = std::stoi(value());
        else if (arg == "--modes")
            options.modes = ParseModes(value());
        else if (arg == "--exchange")
            options.exchange = ParseExchange(value());
        else if (!arg.empty() && arg[0] == '-')
            Usage(("unknown option " + arg).c_str());
        else if (folder.empty())
            folder = arg;
        else
            Usage("more than one folder");
    }
    if (folder.empty())
        Usage("no folder");

    try {
        if (recordStep > 0) {
            contest::BigLogOptions big;
            big.lines = size_t(recordStep);
            big.seed = options.seed;
            big.bands = options.bands;
            big.style = options.style;
            const contest::RecordStep step = contest::WriteRecordStepFolder(folder, big);
            std::printf("%s line %zu: %s\n", step.recordLog.c_str(), step.recordLine, step.record.c_str());
            std::printf("match: %s line %zu; %s\n", step.correspondentLog.c_str(), step.matchLine,
                        step.missedList.c_str());
            return 0;
        }
        const contest::GeneratedContest c = contest::GenerateContest(folder, options);
        if (options.population != contest::Population::RoundRobin) {
            std::printf("%zu logs, %zu NIL records\n", c.logFiles.size(), c.records.size());
            if (list)
                for (const contest::BustedRecord& r : c.records)
                    std::printf("%s:%zu -> %s:%d %s (%s)\n", r.recordLog.c_str(), r.recordRow + 1,
                                r.correspondentLog.c_str(), r.truthRow < 0 ? 0 : r.truthRow + 1,
                                r.truthCall.c_str(), std::string(contest::BustKindName(r.kind)).c_str());
            return 0;
        }
        std::printf("%zu logs, %zu QSO lines, %zu lines in all, %zu NIL records, %zu missed lists\n",
                    c.logFiles.size(), c.qsoLines, c.totalLines, c.nils.size(), c.missedLists.size());
        if (list)
            for (const contest::NilCase& n : c.nils)
                std::printf("%s:%zu -> %s:%zu %s (%s)\n", n.recordLog.c_str(), n.recordLine,
                            n.correspondentLog.c_str(), n.matchLine, n.bustedCall.c_str(), n.missedList.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generate_contest: %s\n", e.what());
        return 1;
    }
    return 0;
}
