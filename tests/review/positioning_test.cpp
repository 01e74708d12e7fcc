// The positioning over a log read as one block gives the entry the plain
// rules give over the same lines, for every layout a log may have.

#include "platform/line_block.h"
#include "review/positioning.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Pick(std::mt19937& random, const std::vector<std::string>& choices)
{
    return choices[random() % choices.size()];
}

// A QSO line or a header line with fields in many layouts: aligned or single
// blanks, tabs and other low characters, short dates, a line cut short.
std::string RandomLine(std::mt19937& random)
{
    if (random() % 8 == 0)
        return Pick(random, {"START-OF-LOG: 3.0", "CALLSIGN: Q1AA", "", "END-OF-LOG:", "QSO:", "QSO: 3510"});
    const std::vector<std::string> gaps = {" ", "  ", "   ", " \t", "\t "};
    std::string line = Pick(random, {"QSO:", "QSO:", "QSO:", "qso:", "QSO;"});
    line += Pick(random, {" 3510", "  3510", " 14010", "   144", " 7010"});
    line += Pick(random, gaps) + Pick(random, {"CW", "PH", "RY", "C"});
    line += Pick(random, gaps) +
            Pick(random, {"2024-08-03", "2024-08-04", "2024-8-4", "2024-08-4", "20240804", "2024-08-04x", "04"});
    line += Pick(random, gaps) + Pick(random, {"1200", "1201", "0959", "2359", "12", "12000", "1200x"});
    if (random() % 10 == 0)
        return line + Pick(random, {"", " ", "  \t"});
    line += Pick(random, gaps) + "Q1AA" + Pick(random, gaps) + "599 001" + Pick(random, gaps) + "Q2BB 599 002";
    line += Pick(random, {" ###  _OK_", " ###  NIL_", "", "   "});
    return line;
}

TEST(Positioning, OverABlockAgreesWithTheLines)
{
    testing_support::TempFolder folder;
    std::mt19937 random(4242);
    const std::vector<std::string> days = {"03", "04", "4", "", "0"};
    const std::vector<std::string> times = {"1159", "1200", "0959", "2358", "12", "9999", ""};
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> lines;
        const size_t count = random() % 40;
        // Most logs keep one layout for long runs: repeat a line now and then.
        for (size_t i = 0; i < count; ++i)
            lines.push_back(i > 0 && random() % 3 == 0 ? lines.back() : RandomLine(random));
        std::string bytes;
        for (const std::string& line : lines)
            bytes += line + "\r\n";
        const auto block = platform::LineBlock::Read(folder.Write("q2bb.cbr", bytes));
        ASSERT_EQ(block->Count(), std::max<size_t>(lines.size(), 1));
        if (lines.empty())
            lines.emplace_back(); // an empty file has one empty line
        for (const std::string& day : days)
            for (const std::string& time : times)
                ASSERT_EQ(review::FirstQsoAfter(*block, day, time), review::FirstQsoAfter(lines, day, time))
                    << "round " << round << " day '" << day << "' time '" << time << "'";
    }
}

} // namespace
