/*
 * Turns the tab-separated text of a plan into ReviewStep records, in the order of the rows. The
 * whole file is read first. A row with a wrong field count, or a number that std::stoi cannot
 * read, ends the reading with an exception, and no steps are returned.
 */
#include "support/review_plan.h"

#include "support/temp_folder.h"

#include <stdexcept>

namespace testing_support {

std::vector<ReviewStep> ReadReviewPlan(const std::string& path)
{
    std::vector<ReviewStep> steps;
    const std::string bytes = ReadBytes(path);
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        std::string row = bytes.substr(at, end - at);
        at = end + 1;
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (row.empty() || row[0] == '#')
            continue;

        std::vector<std::string> f;
        size_t from = 0;
        // Empty fields between tabs are kept, and the text after the last tab is added below the
        // loop, so 10 tabs give 11 fields.
        for (size_t tab; (tab = row.find('\t', from)) != std::string::npos; from = tab + 1)
            f.push_back(row.substr(from, tab - from));
        f.push_back(row.substr(from));
        if (f.size() != 11)
            throw std::runtime_error("review.txt: not 11 fields: " + row);

        ReviewStep s;
        s.number = std::stoi(f[0]);
        s.log = f[1];
        s.line = std::stoi(f[2]);
        s.correspondent = f[3];
        s.highlight = std::stoi(f[4]);
        s.select = f[5] == "none" ? 0 : std::stoi(f[5]);
        s.code = f[6];
        s.missed = f[7];
        s.removes = f[8];
        s.after = f[9];
        s.record = f[10];
        steps.push_back(std::move(s));
    }
    return steps;
}

} // namespace testing_support
