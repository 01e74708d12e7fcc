#include "contest_checks.h"

#include "platform/file_system.h"
#include "platform/text_file.h"
#include "review/log_line.h"
#include "review/review.h"

#include <dirent.h>
#include <gtest/gtest.h>

namespace contest_checks {

std::vector<std::string> WalkOrder(const std::string& folder)
{
    std::vector<std::string> logs;
    for (const std::string& name : platform::ListFiles(folder))
        if (review::NamesLog(name))
            logs.push_back(name);
    return logs;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
        // A run of blanks is skipped whole, so padded columns give no empty fields; after trailing
        // blanks, end equals at and nothing is added.
        while (at < line.size() && line[at] == ' ')
            ++at;
        const size_t end = std::min(line.find(' ', at), line.size());
        if (end > at)
            fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

size_t ExpectQsoLinesParse(const std::string& file, const std::vector<std::string>& lines)
{
    size_t qsos = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!review::IsQsoLine(line))
            continue;
        ++qsos;
        const std::vector<std::string> f = Fields(line);
        SCOPED_TRACE(file + ":" + std::to_string(i + 1) + ": " + line);
        EXPECT_EQ(f.size(), 13u);
        // The checks below index up to f[12], so a line with another count is reported and left
        // here.
        if (f.size() != 13)
            continue;
        EXPECT_EQ(f[11], "###");
        EXPECT_EQ(review::ExtractWorkedCall(line), review::LowerCase(f[8]));
        // The day is the last two characters of the date: "2024-08-03" gives "03".
        EXPECT_EQ(review::ExtractQsoDay(line), f[3].substr(8, 2));
        EXPECT_EQ(review::ExtractQsoTime(line), f[4]);
        // Upper-cased, as the search passes a record, the rules agree too.
        const std::string upper = review::UpperCase(line);
        EXPECT_EQ(review::ExtractQsoDay(upper), f[3].substr(8, 2));
        EXPECT_EQ(review::ExtractQsoTime(upper), f[4]);
        EXPECT_EQ(review::IsNilRecord(line), f[12] == "NIL_");
        const size_t marker = review::MarkerPosition(line);
        EXPECT_GT(marker, 0u);
        // Positions count from 1 and 0 means no marker; marker - 1 would then wrap round.
        if (marker == 0)
            continue;
        EXPECT_EQ(line.substr(marker - 1), "###  " + f[12]);
    }
    return qsos;
}

std::map<std::string, std::vector<std::string>> MissedListsByAnnotations(const std::string& folder)
{
    std::map<std::string, std::vector<std::string>> lists;
    for (const std::string& name : WalkOrder(folder)) {
        std::string station;
        for (const std::string& line : platform::ReadAllLines(folder + "/" + name)) {
            if (line.rfind("CALLSIGN: ", 0) == 0)
                station = line.substr(10);
            if (!review::IsQsoLine(line))
                continue;
            const std::vector<std::string> f = Fields(line);
            // The worked call names the list and the log's own station is the entry, so CALLSIGN
            // has to come before the QSO lines.
            if (f.size() == 13 && f[12] == "????")
                lists["missed/" + review::CallToFileName(review::ExtractWorkedCall(line)) + ".err"].push_back(
                    review::UpperCase(review::CallToFileName(station)));
        }
    }
    return lists;
}

std::map<std::string, std::vector<std::string>> MissedListsOnDisk(const std::string& folder)
{
    std::map<std::string, std::vector<std::string>> lists;
    for (const std::string& name : platform::ListFiles(folder + "/missed"))
        lists["missed/" + name] = platform::ReadAllLines(folder + "/missed/" + name);
    return lists;
}

} // namespace contest_checks
