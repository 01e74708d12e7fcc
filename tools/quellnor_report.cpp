// quellnor-report: the state of a folder's review, for the contest's
// sponsor. Reads the folder's logs and its journal (quellnor-journal.csv)
// and prints, per log and in total, the NIL records, how many were changed
// (by review code), passed, left NIL and are still open, then the changed
// records. The journal's shown rows decide nothing and count nowhere.
//
//   quellnor-report [--csv] FOLDER
//   quellnor-report --records [--csv] FOLDER
//     --csv      one CSV table (UTF-8): a row per log and a total row
//     --records  every NIL record with its state, a line (a CSV row) each
//     --help   this text
//
// Status: 0 when the report was printed, 1 when the folder, a log or the
// journal cannot be read or the journal is not one of this program's,
// 2 for a wrong command line.

#include "platform/io_error.h"
#include "platform/file_system.h"
#include "review/records_report.h"
#include "review/review_report.h"

#include <cstdio>
#include <exception>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif
#include <filesystem>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: quellnor-report [--csv] FOLDER\n"
    "       quellnor-report --records [--csv] FOLDER\n"
    "\n"
    "Prints the state of the review of the contest folder FOLDER: per log and in\n"
    "total, the NIL records, how many the review changed (by review code), passed,\n"
    "left NIL and left open, and the changed records, read from the logs and from the\n"
    "folder's journal, quellnor-journal.csv. A folder without a journal has every\n"
    "record open.\n"
    "\n"
    "  --csv      print one CSV table instead: a row per log and a total row\n"
    "  --records  list every NIL record with its state and note instead (with\n"
    "             --csv: a CSV row each)\n"
    "  --help     print this text\n";

int Fail(const std::string& text)
{
    std::fprintf(stderr, "quellnor-report: %s\n", review::TerminalSafe(text).c_str());
    return 1;
}

// --records: every record of the folder's logs, in the walk's order.
int PrintRecords(const std::string& folder, bool csv)
{
    review::NilRecords records;
    records.Read(folder, platform::ListFiles(folder));
    if (!records.Unreadable().empty())
        return Fail("cannot read " + folder + "/" + records.Unreadable().front().first + ": "
                    + records.Unreadable().front().second);
    if (!records.JournalProblem().empty())
        return Fail(records.JournalProblem());
    const std::string text = csv ? review::FormatRecordsReportCsv(records) : review::FormatRecordsReport(records, folder);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return Fail("cannot write the report");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // The report's bytes as they are, as on every system: the CSV ends its
    // rows in CR LF itself, which the C library's text mode would make
    // CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    bool csv = false;
    bool records = false;
    std::string folder;
    bool haveFolder = false;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (options && arg == "--csv") {
            csv = true;
        } else if (options && arg == "--records") {
            records = true;
        } else if (options && arg == "--") {
            options = false;
        } else if (options && arg.starts_with("-") && arg.size() > 1) {
            std::fprintf(stderr, "quellnor-report: unknown option %s\n%s", review::TerminalSafe(arg).c_str(), kUsage);
            return 2;
        } else if (haveFolder) {
            std::fprintf(stderr, "quellnor-report: one folder only\n%s", kUsage);
            return 2;
        } else {
            folder = arg;
            haveFolder = true;
        }
    }
    if (!haveFolder || folder.empty()) {
        std::fprintf(stderr, "quellnor-report: no folder given\n%s", kUsage);
        return 2;
    }
    // A trailing separator would double in the joined paths; the root stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();

    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status))
        return Fail(folder + ": no such folder");
    if (!std::filesystem::is_directory(status))
        return Fail(folder + ": not a folder");

    try {
        if (records)
            return PrintRecords(folder, csv);
        const review::ReviewReport report = review::MakeReviewReport(folder);
        for (const size_t line : report.damagedLines)
            std::fprintf(stderr, "quellnor-report: %s/%s, line %zu: a row that cannot be read, passed over\n",
                         review::TerminalSafe(folder).c_str(), std::string(review::kJournalName).c_str(), line);
        const std::string text =
            csv ? review::FormatReviewReportCsv(report) : review::FormatReviewReport(report, folder);
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            return Fail("cannot write the report");
        return 0;
    } catch (const review::NotAJournal& e) {
        return Fail(e.what());
    } catch (const platform::IoError& e) {
        return Fail("cannot read " + folder + ": " + e.what());
    } catch (const std::exception& e) {
        return Fail(folder + ": " + e.what());
    }
}
