// Every NIL record with its state, as text and as CSV.

#include "review/records_report.h"

#include "platform/code_page_1250.h"
#include "review/journal.h"

#include <algorithm>
#include <array>

namespace review {

namespace {

// Other code relies on this order: the text headers and the CSV header name the columns in the
// same sequence, and index 1, the line number, is the one set to the right. The state follows as
// an extra last column.
constexpr std::array<RecordColumn, 7> kShownColumns = {
    RecordColumn::Log,        RecordColumn::Line, RecordColumn::Time, RecordColumn::OwnCall,
    RecordColumn::WorkedCall, RecordColumn::Band, RecordColumn::Mode,
};

// Skips UTF-8 continuation bytes, those of the form 10xxxxxx, so the two bytes C5 81 count as one
// character. Padding by bytes would shift the columns after an accented letter.
size_t Characters(std::string_view utf8)
{
    size_t n = 0;
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

// Works in two passes, because a column's width is final only once every row has been converted
// and measured.
std::string FormatRecordsReport(const NilRecords& records, std::string_view folder)
{
    std::string out = "NIL records of ";
    out += folder;
    out += ": " + std::to_string(records.OpenCount()) + " of " + std::to_string(records.size()) + " open\n\n";
    // Columns as wide as their widest text.
    const std::array<std::string_view, 8> headers = {"log",         "line", "time", "own call",
                                                     "worked call", "band", "mode", "state"};
    std::array<size_t, kShownColumns.size()> widths{};
    for (size_t c = 0; c < widths.size(); ++c)
        widths[c] = headers[c].size();
    std::vector<std::array<std::string, kShownColumns.size() + 1>> rows(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        for (size_t c = 0; c < kShownColumns.size(); ++c) {
            rows[i][c] = platform::Cp1250ToUtf8(records.Column(i, kShownColumns[c]));
            widths[c] = std::max(widths[c], Characters(rows[i][c]));
        }
        // The state stands last and is not padded, so it needs no width.
        rows[i][kShownColumns.size()] = platform::Cp1250ToUtf8(records.StateText(i));
    }
    const auto line = [&](const auto& cells) {
        std::string text;
        for (size_t c = 0; c < kShownColumns.size(); ++c) {
            const std::string cell(cells[c]);
            // Cannot drop below zero, since each width covers its header and every cell measured
            // above. A width of 11 and a cell of 4 characters give 7 spaces.
            const std::string pad(widths[c] - Characters(cell), ' ');
            // Numbers to the right.
            text += c == 1 ? pad + cell : cell + pad;
            text += "  ";
        }
        text += cells[kShownColumns.size()];
        return text + "\n";
    };
    out += line(headers);
    for (const auto& row : rows)
        out += line(row);
    return out;
}

std::string FormatRecordsReportCsv(const NilRecords& records)
{
    std::string out = "log,line,time,own call,worked call,band,mode,state,code,by,on,correspondent log,changed "
                      "line,record,note\r\n";
    for (size_t i = 0; i < records.size(); ++i) {
        std::string row;
        for (const RecordColumn column : kShownColumns)
            row += CsvField(platform::Cp1250ToUtf8(records.Column(i, column))) + ",";
        const std::optional<Decision> decision = records.DecisionOf(i);
        if (!decision) {
            // The first comma closes the state; the other five leave code, by, on, correspondent
            // log and changed line empty, so the record text still falls in its own column.
            row += "open,,,,,,";
        } else {
            row += decision->changed ? "changed," : decision->leftNil ? "left NIL," : "passed,";
            row += CsvField(platform::Cp1250ToUtf8(decision->code)) + ",";
            row += CsvField(platform::Cp1250ToUtf8(decision->by)) + ",";
            row += CsvField(decision->on) + ",";
            row += CsvField(platform::Cp1250ToUtf8(decision->correspondent)) + ",";
            // A changed line of 0 becomes an empty field, as does the line of a decision that
            // changed nothing.
            row += decision->changed && decision->changedLine ? std::to_string(decision->changedLine) : std::string();
            row += ",";
        }
        row += CsvField(platform::Cp1250ToUtf8(records.Text(i)));
        row += ",";
        // The comma before the note is written either way, so an open record's row also has
        // fifteen fields.
        if (decision)
            row += CsvField(platform::Cp1250ToUtf8(decision->note));
        out += row + "\r\n";
    }
    return out;
}

} // namespace review
