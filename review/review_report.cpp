// The review report: the walk's records of each log against the journal.

#include "review/review_report.h"

#include "platform/code_page_1250.h"
#include "platform/file_snapshot.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/text_file.h"
#include "review/log_line.h"
#include "review/review.h"

#include <algorithm>

namespace review {

namespace {

// Puts the record in exactly one of four classes, so records stays the sum of open, changed,
// passed and leftNil. A null decision means open, and changed is tested before leftNil. The codes'
// counts add up to changed, which the CSV's last column depends on.
void Count(LogTally& tally, const Decision* decision)
{
    ++tally.records;
    if (!decision)
        ++tally.open;
    else if (decision->changed)
        ++tally.changed, ++tally.changedByCode[decision->code];
    else if (decision->leftNil)
        ++tally.leftNil;
    else
        ++tally.passed;
}

// Leaves total.log alone. A code new to the total starts at 0 in the map, so a log with 2 of a
// code added to a total without it gives 2.
void Add(LogTally& total, const LogTally& log)
{
    total.records += log.records;
    total.changed += log.changed;
    total.passed += log.passed;
    total.leftNil += log.leftNil;
    total.open += log.open;
    for (const auto& [code, n] : log.changedByCode)
        total.changedByCode[code] += n;
}

// Bytes of the logs or the journal (code page 1250) as the report prints them.
std::string Shown(std::string_view bytes)
{
    return TerminalSafe(platform::Cp1250ToUtf8(bytes));
}

// Lists the codes in the map's ascending order, such as "A 2, B 1"; the text is empty when nothing
// was changed, and the table row then leaves the column out.
std::string ByCode(const LogTally& tally)
{
    std::string text;
    for (const auto& [code, n] : tally.changedByCode) {
        if (!text.empty())
            text += ", ";
        text += code.empty() ? std::string("(no code)") : Shown(code);
        text += ' ';
        text += std::to_string(n);
    }
    return text;
}

// Text already as wide as the column, or wider, comes back uncut, which also keeps the subtraction
// below from wrapping around.
std::string Padded(std::string text, size_t width, bool right)
{
    // Widths count characters, not bytes: the names are UTF-8 here.
    size_t characters = 0;
    for (const char c : text)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters >= width)
        return text;
    const std::string pad(width - characters, ' ');
    return right ? pad + text : text + pad;
}

} // namespace

// Works byte by byte: 0x1B has the high half 1 and the low half 11, giving \x1B. Bytes from 0x80
// up pass unchanged, so UTF-8 letters survive. A line feed is escaped too, so callers add their
// own line breaks after the call.
std::string TerminalSafe(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            safe += "\\x";
            safe += kHex[byte >> 4];
            safe += kHex[byte & 15];
        } else {
            safe += c;
        }
    }
    return safe;
}

// Loads the journal first, then reads each log once and looks up every NIL record in the book.
// Without a journal the book stays empty and hasJournal false, which is no error.
ReviewReport MakeReviewReport(const std::string& folder)
{
    ReviewReport report;
    JournalBook book;
    // File names are compared the way the folder itself does, so a log whose name differs only in
    // case still finds its rows where the folder ignores case.
    book.SetNamesIgnoreCase(!platform::FolderTellsCaseApart(folder));
    std::optional<std::string> bytes;
    try {
        bytes = ReadJournalBytes(folder);
    } catch (const platform::NotOrdinaryFile&) {
        throw NotAJournal(JournalNotAFileText());
    }
    if (bytes) {
        const JournalBook::Loaded loaded = book.Load(std::move(*bytes));
        if (!loaded.ours)
            throw NotAJournal(JournalPath(folder) + " is not a journal of this program");
        report.hasJournal = true;
        // Who showed what decides nothing: the rows told are the others.
        report.journalRows = loaded.rows - book.ShownRowCount();
        report.damagedLines = loaded.damagedLines;
    }

    report.total.log = "total";
    platform::TextFileReader reader;
    std::string line;
    for (const std::string& entry : platform::ListFiles(folder)) {
        if (!NamesLog(entry))
            continue;
        LogTally tally;
        tally.log = entry;
        // The records the walk stops at: the search of Next NIL_.
        reader.Open(platform::JoinPath(folder, entry));
        // The tag search only picks out candidate lines; IsNilRecord decides whether one counts.
        while (reader.SkipToLineContaining(kNilTag, line)) {
            if (IsNilRecord(line)) {
                // The walk holds its current line upper-cased, so the book is asked with the same
                // form. The changed records listed in the report carry this form too.
                UpperCaseInPlace(line);
                const std::optional<Decision> decision = book.Find(entry, reader.LinesRead(), line);
                Count(tally, decision ? &*decision : nullptr);
                if (decision && decision->changed)
                    report.changed.push_back({entry, reader.LinesRead(), line, *decision});
            }
            if (reader.Eof())
                break;
        }
        reader.Close();
        // Must come before the move below, which takes the tally's contents away.
        Add(report.total, tally);
        report.logs.push_back(std::move(tally));
    }
    return report;
}

std::string FormatReviewReport(const ReviewReport& report, std::string_view folder)
{
    // Converts from code page 1250 before escaping. The folder's name is only escaped, without
    // that conversion.
    const auto utf8 = [](std::string_view bytes) { return Shown(bytes); };
    std::string out = "Review of ";
    out += TerminalSafe(folder);
    out += '\n';
    if (report.hasJournal)
        out += "Journal: " + std::string(kJournalName) + ", " + std::to_string(report.journalRows) + " rows\n";
    else
        out += "Journal: none (every record is open)\n";
    if (!report.damagedLines.empty()) {
        out += "Rows that cannot be read, passed over, at line";
        out += report.damagedLines.size() == 1 ? " " : "s ";
        for (size_t i = 0; i < report.damagedLines.size(); ++i) {
            out += i ? ", " : "";
            out += std::to_string(report.damagedLines[i]);
        }
        out += "\n";
    }
    out += "\n";

    // Starts at 5, the length of "total", so the last row fits even when there are no logs.
    size_t width = 5;
    for (const LogTally& log : report.logs)
        width = std::max(width, utf8(log.log).size());
    // The fixed widths are the lengths of the headers, from 11 for "NIL records" to 4 for "open";
    // a longer header needs a larger number here. The codes come last and unpadded.
    const auto row = [&](std::string log, std::string records, std::string changed, std::string passed,
                         std::string left, std::string open, std::string codes) {
        std::string text = Padded(std::move(log), width, false) + "  " + Padded(std::move(records), 11, true) + "  "
                         + Padded(std::move(changed), 7, true) + "  " + Padded(std::move(passed), 6, true) + "  "
                         + Padded(std::move(left), 8, true) + "  " + Padded(std::move(open), 4, true);
        if (!codes.empty())
            text.append("  ").append(codes);
        return text + "\n";
    };
    out += row("log", "NIL records", "changed", "passed", "left NIL", "open", "changed by code");
    const auto tallyRow = [&](const LogTally& t) {
        return row(utf8(t.log), std::to_string(t.records), std::to_string(t.changed), std::to_string(t.passed),
                   std::to_string(t.leftNil), std::to_string(t.open), ByCode(t));
    };
    for (const LogTally& log : report.logs)
        out += tallyRow(log);
    out += tallyRow(report.total);

    out += "\nChanged records";
    if (report.changed.empty())
        out += ": none\n";
    else
        out += "\n";
    // Each record takes three lines: where it stands and its text, then the correspondent's log
    // and line with the decision, then the line as changed.
    for (const ChangedRecord& c : report.changed) {
        out += utf8(c.log) + " line " + std::to_string(c.line) + ": " + utf8(c.record) + "\n";
        out += "    ";
        out += utf8(c.decision.correspondent) + " line " + std::to_string(c.decision.changedLine) + " "
             + utf8(DescribeDecision(c.decision)) + "\n";
        out += "    ";
        out += utf8(c.decision.changedTo);
        out += '\n';
    }
    return out;
}

std::string FormatReviewReportCsv(const ReviewReport& report)
{
    std::string out = "log,nil records,changed,passed,left nil,open";
    // The header and the rows loop over the same list, so a code added to kReviewCodes gets its
    // column in both.
    for (const std::string_view code : kReviewCodes) {
        out += ',';
        out += CsvField(std::string("changed ").append(code));
    }
    out += ",changed other\r\n";
    const auto row = [&](const LogTally& t) {
        std::string text = CsvField(Shown(t.log)) + "," + std::to_string(t.records) + ","
                         + std::to_string(t.changed) + "," + std::to_string(t.passed) + ","
                         + std::to_string(t.leftNil) + "," + std::to_string(t.open);
        // Starts from all changed records and takes off each listed code, leaving those with an
        // empty or unlisted code: 5 changed, with 3 and 1 under listed codes, leave 1. The list
        // must name each code once, or a count would be taken off twice.
        size_t other = t.changed;
        for (const std::string_view code : kReviewCodes) {
            const auto it = t.changedByCode.find(std::string(code));
            const size_t n = it == t.changedByCode.end() ? 0 : it->second;
            other -= n;
            text += ',';
            text += std::to_string(n);
        }
        return text + "," + std::to_string(other) + "\r\n";
    };
    for (const LogTally& log : report.logs)
        out += row(log);
    // Add has merged the codes' counts into the total, so the same row function serves it.
    out += row(report.total);
    return out;
}

} // namespace review
