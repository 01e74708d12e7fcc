// The review journal: its CSV text, the locked append, and the book of
// decisions read from it.

#include "review/journal.h"

#include "platform/code_page_1250.h"
#include "platform/file_snapshot.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/record_append.h"
#include "platform/user_and_time.h"
#include "review/log_line.h"

#include <array>

namespace review {

namespace {

constexpr std::array<std::string_view, 16> kColumns = {
    "time",        "operator",    "host",        "event",       "change",      "log",
    "line",        "record",      "correspondent log", "changed line", "line before", "line after",
    "code",        "missed list", "missed list outcome", "result",
};

// The row's fields in column order, as text.
std::array<std::string, kColumns.size()> Fields(const JournalRow& row)
{
    const auto number = [](size_t n) { return n == 0 ? std::string() : std::to_string(n); };
    return {row.time,        row.operatorName,      row.host,       row.event,
            row.change,      row.log,               number(row.line), row.record,
            row.correspondent, number(row.changedLine), row.before, row.after,
            row.code,        row.missed,            row.missedOutcome, row.result};
}

bool LooksLikeFormula(std::string_view text)
{
    if (text.empty())
        return false;
    switch (text.front()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': case '\'':
        return true;
    default:
        return false;
    }
}

void AppendField(std::string& out, std::string_view utf8)
{
    std::string text;
    if (LooksLikeFormula(utf8))
        text = "'";
    text.append(utf8);
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

std::string FormatFields(const auto& fields, bool encode)
{
    std::string out;
    bool first = true;
    for (const auto& field : fields) {
        if (!first)
            out += ',';
        first = false;
        AppendField(out, encode ? platform::Cp1250ToUtf8(field) : std::string(field));
    }
    out += "\r\n";
    return out;
}

// One CSV record from `at`; false at the end of the text. `damaged` is set
// for a quote left open at the end.
bool NextRecord(std::string_view text, size_t& at, size_t& line, std::vector<std::string>& fields, bool& damaged)
{
    fields.clear();
    damaged = false;
    if (at >= text.size())
        return false;
    std::string field;
    bool quoted = false;   // inside quotes
    bool wasQuoted = false; // the field began with a quote
    for (;;) {
        if (at >= text.size()) {
            damaged = quoted;
            fields.push_back(std::move(field));
            return true;
        }
        const char c = text[at++];
        if (quoted) {
            if (c == '"') {
                if (at < text.size() && text[at] == '"') {
                    field += '"';
                    ++at;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n' || (c == '\r' && (at >= text.size() || text[at] != '\n')))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
            wasQuoted = false;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && at < text.size() && text[at] == '\n')
                ++at;
            ++line;
            fields.push_back(std::move(field));
            return true;
        } else {
            field += c;
        }
    }
}

bool ParseNumber(std::string_view text, size_t& value)
{
    value = 0;
    if (text.size() > 18)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + size_t(c - '0');
    }
    return true;
}

bool KnownEvent(std::string_view event)
{
    return event == kEventChange || event == kEventUndo || event == kEventPassed || event == kEventFinished;
}

std::string Unescaped(std::string_view utf8)
{
    if (!utf8.empty() && utf8.front() == '\'')
        utf8.remove_prefix(1);
    return platform::Utf8ToCp1250(utf8);
}

std::optional<JournalRow> RowOf(const std::vector<std::string>& f)
{
    if (f.size() != kColumns.size())
        return std::nullopt;
    std::array<std::string, kColumns.size()> v;
    for (size_t i = 0; i < f.size(); ++i)
        v[i] = Unescaped(f[i]);
    JournalRow row;
    row.time = v[0];
    row.operatorName = v[1];
    row.host = v[2];
    row.event = v[3];
    row.change = v[4];
    row.log = v[5];
    row.record = v[7];
    row.correspondent = v[8];
    row.before = v[10];
    row.after = v[11];
    row.code = v[12];
    row.missed = v[13];
    row.missedOutcome = v[14];
    row.result = v[15];
    if (!KnownEvent(row.event) || !ParseNumber(v[6], row.line) || !ParseNumber(v[9], row.changedLine))
        return std::nullopt;
    // A pass names its record; a Change made while no record was shown
    // names none.
    if (row.event == kEventPassed && (row.log.empty() || row.line == 0))
        return std::nullopt;
    if (row.event != kEventPassed && row.change.empty())
        return std::nullopt;
    return row;
}

} // namespace

std::string CsvField(std::string_view utf8)
{
    std::string out;
    AppendField(out, utf8);
    return out;
}

std::string JournalHeader()
{
    return FormatFields(kColumns, false);
}

std::string FormatJournalRow(const JournalRow& row)
{
    return FormatFields(Fields(row), true);
}

ParsedJournal ParseJournal(std::string_view bytes)
{
    ParsedJournal parsed;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    size_t at = 0;
    size_t line = 1;
    std::vector<std::string> fields;
    bool damaged = false;
    if (!NextRecord(bytes, at, line, fields, damaged))
        return parsed;
    if (damaged || fields.size() != kColumns.size()) {
        parsed.ours = false;
        return parsed;
    }
    for (size_t i = 0; i < kColumns.size(); ++i) {
        if (fields[i] != kColumns[i]) {
            parsed.ours = false;
            return parsed;
        }
    }
    for (;;) {
        const size_t begins = line;
        if (!NextRecord(bytes, at, line, fields, damaged))
            break;
        // An empty line, as a torn row's mending leaves, is no row.
        if (fields.size() == 1 && fields[0].empty() && !damaged)
            continue;
        std::optional<JournalRow> row = damaged ? std::nullopt : RowOf(fields);
        if (!row) {
            parsed.damagedLines.push_back(begins);
            continue;
        }
        parsed.rows.push_back(*std::move(row));
        parsed.rowLines.push_back(begins);
    }
    return parsed;
}

std::string JournalPath(std::string_view folder)
{
    return platform::JoinPath(folder, kJournalName);
}

ParsedJournal ReadJournal(std::string_view folder)
{
    const std::optional<std::string> path = platform::FindFile(JournalPath(folder));
    if (!path)
        return {};
    return ParseJournal(platform::ReadFileBytes(*path));
}

void AppendJournalRow(std::string_view folder, const JournalRow& row)
{
    platform::AppendRecord(JournalPath(folder), JournalHeader(), FormatJournalRow(row));
}

std::string JournalTimeNow()
{
    return platform::UtcTimeNow();
}

std::string OperatorName()
{
    return platform::Utf8ToCp1250(platform::LoginName());
}

std::string HostName()
{
    return platform::Utf8ToCp1250(platform::HostName());
}

std::string ShownTime(std::string_view time)
{
    // 2024-08-03T15:08:00Z
    if (time.size() == 20 && time[4] == '-' && time[7] == '-' && time[10] == 'T' && time[13] == ':'
        && time[19] == 'Z')
        return std::string(time.substr(0, 10)) + " " + std::string(time.substr(11, 5)) + " UTC";
    return std::string(time);
}

std::string DescribeDecision(const Decision& decision)
{
    std::string text = decision.changed ? "changed to " + decision.code + " by " : "passed by ";
    text += decision.by;
    text += " on ";
    text += ShownTime(decision.on);
    return text;
}

// --- JournalBook ------------------------------------------------------------

std::string JournalBook::RecordKey(std::string_view log, size_t line, std::string_view record)
{
    std::string key = LowerCase(log);
    key += '\n';
    key += std::to_string(line);
    key += '\n';
    key.append(record);
    return key;
}

std::string JournalBook::ChangeKey(const JournalRow& row)
{
    return row.host + '\n' + row.change;
}

void JournalBook::Clear()
{
    records_.clear();
    changes_.clear();
    changeOrder_.clear();
}

void JournalBook::Settle(RecordState& record)
{
    record.decided = true;
    if (!record.live.empty())
        record.current = record.live.back().decision;
    else if (record.passed)
        record.current = *record.passed;
    else
        record.decided = false;
}

void JournalBook::AddLive(const JournalRow& row, const JournalRow& detail)
{
    const std::string key = RecordKey(detail.log, detail.line, detail.record);
    RecordState& record = records_[key];
    record.log = detail.log;
    record.line = detail.line;
    record.record = detail.record;
    Decision decision;
    decision.changed = true;
    decision.code = detail.code;
    decision.by = row.operatorName;
    decision.on = row.time;
    decision.correspondent = detail.correspondent;
    decision.changedLine = detail.changedLine;
    decision.changedTo = detail.after;
    record.live.push_back({ChangeKey(row), std::move(decision)});
    Settle(record);
}

void JournalBook::Apply(const JournalRow& row, size_t fileLine)
{
    if (row.event == kEventPassed) {
        RecordState& record = records_[RecordKey(row.log, row.line, row.record)];
        record.log = row.log;
        record.line = row.line;
        record.record = row.record;
        Decision decision;
        decision.by = row.operatorName;
        decision.on = row.time;
        record.passed = std::move(decision);
        Settle(record);
        return;
    }

    const std::string id = ChangeKey(row);
    auto [it, fresh] = changes_.try_emplace(id);
    ChangeState& change = it->second;
    if (fresh)
        changeOrder_.push_back(id);

    if (row.event == kEventChange && row.result == kResultBegun) {
        change.begun = {row, fileLine};
        change.hasBegun = true;
        return;
    }
    if (row.event == kEventFinished && row.result != kResultDone && row.result != kResultLeft)
        return; // finishing failed: the Change is still to be finished
    if (row.event == kEventChange || row.event == kEventFinished) {
        change.ended = true;
        if (row.result == kResultDone)
            AddLive(row, row);
        return;
    }
    if (row.event == kEventUndo && row.result == kResultDone) {
        auto found = records_.find(RecordKey(row.log, row.line, row.record));
        if (found == records_.end())
            return;
        std::vector<LiveChange>& live = found->second.live;
        for (auto l = live.rbegin(); l != live.rend(); ++l) {
            if (l->id == id) {
                live.erase(std::next(l).base());
                break;
            }
        }
        // An undo takes the record back to open: a pass before the Change
        // no longer speaks for it.
        if (live.empty())
            found->second.passed.reset();
        Settle(found->second);
    }
}

const Decision* JournalBook::Find(std::string_view log, size_t line, std::string_view record) const
{
    const auto it = records_.find(RecordKey(log, line, record));
    if (it == records_.end() || !it->second.decided)
        return nullptr;
    return &it->second.current;
}

std::vector<size_t> JournalBook::ChangedLines(std::string_view log, size_t line, std::string_view record,
                                              std::string_view correspondent) const
{
    std::vector<size_t> lines;
    const auto it = records_.find(RecordKey(log, line, record));
    if (it == records_.end())
        return lines;
    for (const LiveChange& live : it->second.live)
        if (platform::EqualsIgnoringAsciiCase(live.decision.correspondent, correspondent))
            lines.push_back(live.decision.changedLine);
    return lines;
}

std::vector<OpenChange> JournalBook::OpenChanges() const
{
    std::vector<OpenChange> open;
    for (const std::string& id : changeOrder_) {
        const ChangeState& change = changes_.at(id);
        if (change.hasBegun && !change.ended)
            open.push_back(change.begun);
    }
    return open;
}

std::vector<JournalBook::Entry> JournalBook::Entries() const
{
    std::vector<Entry> entries;
    for (const auto& [key, record] : records_)
        if (record.decided)
            entries.push_back({record.log, record.line, record.record, record.current});
    return entries;
}

} // namespace review
