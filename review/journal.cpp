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

#include <algorithm>
#include <array>
#include <bit>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace review {

namespace {

constexpr std::array<std::string_view, 16> kColumns = {
    "time",        "operator",    "host",        "event",       "change",      "log",
    "line",        "record",      "correspondent log", "changed line", "line before", "line after",
    "code",        "missed list", "missed list outcome", "result",
};

// The text fields of a row in column order; null for the two numbers.
template <class Row>
auto TextFields(Row& row)
{
    using Text = decltype(&row.time);
    return std::array<Text, kColumns.size()>{
        &row.time, &row.operatorName, &row.host, &row.event, &row.change, &row.log, nullptr, &row.record,
        &row.correspondent, nullptr, &row.before, &row.after, &row.code, &row.missed, &row.missedOutcome, &row.result};
}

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

// The first of `p[0, n)` that ends an unquoted field: a comma, CR or LF; n
// when there is none. Sixteen bytes at a time where the machine has SSE2.
size_t SeparatorIn(const char* p, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, cr)),
                                         _mm_cmpeq_epi8(bytes, lf));
        if (const unsigned bits = unsigned(_mm_movemask_epi8(hit)))
            return i + size_t(std::countr_zero(bits));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == ',' || p[i] == '\r' || p[i] == '\n')
            return i;
    return n;
}

// True when the text reads the same in the code page as in UTF-8 with the
// journal's escapes: ASCII without a backslash.
bool Plain(std::string_view text)
{
    const char* p = text.data();
    const size_t n = text.size();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(_mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, backslash))) != 0)
            return false;
    }
#endif
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80 || p[i] == '\\')
            return false;
    return true;
}

// The fields of one CSV record: views into the text, or into `unquoted`
// for a quoted field that holds a doubled quote.
struct Record {
    std::vector<std::string_view> fields;
    std::vector<std::string> unquoted;
    size_t used = 0; // of unquoted
};

// One CSV record from `at`; false at the end of the text. `damaged` is set
// for a quote left open at the end. `line` counts the line breaks passed.
bool NextRecord(std::string_view text, size_t& at, size_t& line, Record& record, bool& damaged)
{
    record.fields.clear();
    record.used = 0;
    damaged = false;
    if (at >= text.size())
        return false;
    const size_t size = text.size();
    const auto countBreaks = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= size || text[i + 1] != '\n')))
                ++line;
    };
    for (;;) {
        const bool quoted = at < size && text[at] == '"';
        if (quoted) {
            // Quoted: up to the closing quote; a doubled quote stands for one.
            ++at;
            size_t quote = text.find('"', at);
            if (quote == std::string_view::npos) {
                countBreaks(at, size);
                record.fields.push_back(text.substr(at));
                at = size;
                damaged = true;
                return true;
            }
            if (quote + 1 < size && text[quote + 1] == '"') {
                if (record.used == record.unquoted.size())
                    record.unquoted.emplace_back();
                std::string& field = record.unquoted[record.used++];
                field.clear();
                for (;;) {
                    countBreaks(at, quote);
                    field.append(text.substr(at, quote - at));
                    at = quote + 1;
                    if (at < size && text[at] == '"') {
                        field += '"';
                        ++at;
                        quote = text.find('"', at);
                        if (quote == std::string_view::npos) {
                            countBreaks(at, size);
                            field.append(text.substr(at));
                            record.fields.push_back(field);
                            at = size;
                            damaged = true;
                            return true;
                        }
                        continue;
                    }
                    break;
                }
                record.fields.push_back(field);
            } else {
                countBreaks(at, quote);
                record.fields.push_back(text.substr(at, quote - at));
                at = quote + 1;
            }
            // Anything between the closing quote and the separator is lost,
            // as in a spreadsheet; the journal writes nothing there.
        }
        const size_t end = at + SeparatorIn(text.data() + at, size - at);
        if (!quoted)
            record.fields.push_back(text.substr(at, end - at));
        at = end;
        if (at >= size)
            return true;
        const char c = text[at++];
        if (c == ',')
            continue;
        if (c == '\r' && at < size && text[at] == '\n')
            ++at;
        ++line;
        return true;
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
    JournalBook book;
    JournalBook::Loaded loaded = book.Load(std::string(bytes));
    parsed.ours = loaded.ours;
    parsed.damagedLines = std::move(loaded.damagedLines);
    for (size_t i = 0; i < book.RowCount(); ++i) {
        parsed.rows.push_back(book.RowAt(i));
        parsed.rowLines.push_back(book.FileLineOf(i));
    }
    return parsed;
}

std::string JournalPath(std::string_view folder)
{
    return platform::JoinPath(folder, kJournalName);
}

std::optional<std::string> ReadJournalBytes(std::string_view folder)
{
    return platform::ReadOrdinaryFile(JournalPath(folder), folder);
}

ParsedJournal ReadJournal(std::string_view folder)
{
    const std::optional<std::string> bytes = ReadJournalBytes(folder);
    if (!bytes)
        return {};
    return ParseJournal(*bytes);
}

std::string JournalNotAFileText()
{
    return "The journal " + std::string(kJournalName)
         + " is not an ordinary file of this folder (a link, a folder or a FIFO is in its place) and cannot be used.";
}

void AppendJournalRow(std::string_view folder, const JournalRow& row)
{
    platform::AppendRecord(JournalPath(folder), JournalHeader(), FormatJournalRow(row), folder);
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

namespace {

enum Field : size_t {
    kTime, kOperator, kHost, kEvent, kChange, kLog, kLine, kRecord,
    kCorrespondent, kChangedLine, kBefore, kAfter, kCode, kMissed, kOutcome, kResult,
};

// FNV-1a over the bytes with ASCII letters folded to lower case.
size_t CaselessHash(std::string_view bytes)
{
    size_t hash = 14695981039346656037u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(platform::LowerAscii(c));
        hash *= 1099511628211u;
    }
    return hash;
}

} // namespace

size_t JournalBook::FileLineOf(size_t index) const
{
    return rows_[index].fileLine;
}

size_t JournalBook::RecordHash::operator()(const RecordKey& key) const
{
    const size_t name = ignoreCase ? CaselessHash(key.log) : std::hash<std::string_view>{}(key.log);
    const size_t hash = (name ^ key.line) * 1099511628211u;
    return hash ^ (std::hash<std::string_view>{}(key.record) + 0x9E3779B97F4A7C15u + (hash << 6) + (hash >> 2));
}

bool JournalBook::RecordEqual::operator()(const RecordKey& a, const RecordKey& b) const
{
    return a.line == b.line && a.record == b.record
        && (ignoreCase ? platform::EqualsIgnoringAsciiCase(a.log, b.log) : a.log == b.log);
}

size_t JournalBook::ChangeHash::operator()(const ChangeKey& key) const
{
    const size_t hash = std::hash<std::string_view>{}(key.host);
    return hash ^ (std::hash<std::string_view>{}(key.change) + 0x9E3779B97F4A7C15u + (hash << 6) + (hash >> 2));
}

void JournalBook::SetNamesIgnoreCase(bool ignore)
{
    Clear();
    namesIgnoreCase_ = ignore;
    records_ = decltype(records_)(0, RecordHash(ignore), RecordEqual(ignore));
}

void JournalBook::Clear()
{
    records_.clear();
    changeIndex_.clear();
    changes_.clear();
    rows_.clear();
    texts_.clear();
    files_.clear();
}

std::string_view JournalBook::Keep(std::string text)
{
    texts_.push_back(std::make_unique<std::string>(std::move(text)));
    return *texts_.back();
}

JournalBook::Loaded JournalBook::Load(std::string bytes)
{
    Loaded loaded;
    files_.push_back(std::make_unique<std::string>(std::move(bytes)));
    std::string_view text = *files_.back();
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    size_t at = 0;
    size_t line = 1;
    Record record;
    bool damaged = false;
    if (!NextRecord(text, at, line, record, damaged))
        return loaded;
    if (damaged || record.fields.size() != kColumns.size()
        || !std::equal(kColumns.begin(), kColumns.end(), record.fields.begin())) {
        loaded.ours = false;
        files_.pop_back();
        return loaded;
    }
    // Rows are some hundreds of bytes long.
    rows_.reserve(rows_.size() + text.size() / 256);
    for (;;) {
        const size_t begins = line;
        if (!NextRecord(text, at, line, record, damaged))
            break;
        if (record.fields.size() == 1 && record.fields[0].empty() && !damaged)
            continue; // an empty line
        Row row;
        bool good = !damaged && record.fields.size() == kFields;
        for (size_t i = 0; good && i < kFields; ++i) {
            std::string_view field = record.fields[i];
            if (i == kLine || i == kChangedLine) {
                good = ParseNumber(field, i == kLine ? row.line : row.changedLine);
                continue;
            }
            if (!field.empty() && field.front() == '\'')
                field.remove_prefix(1);
            // Views stay on the file's bytes where the text is as it reads:
            // ASCII without a backslash, outside a field that held a doubled
            // quote.
            const bool plain = field.data() >= begin && field.data() + field.size() <= end && Plain(field);
            row.fields[i] = plain ? field : Keep(platform::Utf8ToCp1250(field));
        }
        const std::string_view event = row.fields[kEvent];
        good = good && KnownEvent(event)
            && (event == kEventPassed ? !row.fields[kLog].empty() && row.line != 0 : !row.fields[kChange].empty());
        if (!good) {
            loaded.damagedLines.push_back(begins);
            continue;
        }
        row.fileLine = begins;
        Take(row);
        ++loaded.rows;
    }
    return loaded;
}

void JournalBook::Apply(const JournalRow& row, size_t fileLine)
{
    Row kept;
    const auto texts = TextFields(row);
    for (size_t i = 0; i < kFields; ++i)
        if (texts[i] && !texts[i]->empty())
            kept.fields[i] = Keep(*texts[i]);
    kept.line = row.line;
    kept.changedLine = row.changedLine;
    kept.fileLine = fileLine;
    Take(kept);
}

void JournalBook::Take(const Row& row)
{
    const size_t at = rows_.size();
    rows_.push_back(row);
    const auto& f = row.fields;
    const RecordKey recordKey{f[kLog], row.line, f[kRecord]};

    if (f[kEvent] == kEventPassed) {
        RecordState& record = records_[recordKey];
        if (record.firstRow == kNone)
            record.firstRow = at;
        record.passedRow = at;
        return;
    }

    const auto [found, fresh] = changeIndex_.try_emplace(ChangeKey{f[kHost], f[kChange]}, changes_.size());
    if (fresh)
        changes_.emplace_back();
    ChangeState& change = changes_[found->second];
    const std::string_view event = f[kEvent];
    const std::string_view result = f[kResult];

    if (event == kEventChange && result == kResultBegun) {
        change.begunRow = at;
        return;
    }
    if (event == kEventFinished && result != kResultDone && result != kResultLeft)
        return; // finishing failed: the Change is still to be finished
    if (event == kEventChange || event == kEventFinished) {
        change.ended = true;
        if (event == kEventFinished)
            change.finishedRow = at;
        if (result == kResultDone) {
            RecordState& record = records_[recordKey];
            if (record.firstRow == kNone)
                record.firstRow = at;
            record.live.push_back(at);
        }
        return;
    }
    if (event == kEventUndo && result == kResultDone) {
        auto it = records_.find(recordKey);
        if (it == records_.end())
            return;
        std::vector<size_t>& live = it->second.live;
        for (auto l = live.rbegin(); l != live.rend(); ++l) {
            const auto& changed = rows_[*l].fields;
            if (changed[kHost] == f[kHost] && changed[kChange] == f[kChange]) {
                live.erase(std::next(l).base());
                break;
            }
        }
        // An undo takes the record back to open: a pass before the Change
        // no longer speaks for it.
        if (live.empty())
            it->second.passedRow = kNone;
    }
}

JournalRow JournalBook::RowAt(size_t index) const
{
    const Row& r = rows_[index];
    JournalRow row;
    const auto texts = TextFields(row);
    for (size_t i = 0; i < kFields; ++i)
        if (texts[i])
            texts[i]->assign(r.fields[i]);
    row.line = r.line;
    row.changedLine = r.changedLine;
    return row;
}

std::optional<Decision> JournalBook::DecisionOf(const RecordState& record) const
{
    Decision decision;
    if (!record.live.empty()) {
        const Row& row = rows_[record.live.back()];
        decision.changed = true;
        decision.code = row.fields[kCode];
        decision.by = row.fields[kOperator];
        decision.on = row.fields[kTime];
        decision.correspondent = row.fields[kCorrespondent];
        decision.changedLine = row.changedLine;
        decision.changedTo = row.fields[kAfter];
        return decision;
    }
    if (record.passedRow == kNone)
        return std::nullopt;
    const Row& row = rows_[record.passedRow];
    decision.by = row.fields[kOperator];
    decision.on = row.fields[kTime];
    return decision;
}

std::optional<Decision> JournalBook::Find(std::string_view log, size_t line, std::string_view record) const
{
    const auto it = records_.find(RecordKey{log, line, record});
    if (it == records_.end())
        return std::nullopt;
    return DecisionOf(it->second);
}

std::vector<size_t> JournalBook::ChangedLines(std::string_view log, size_t line, std::string_view record,
                                              std::string_view correspondent) const
{
    std::vector<size_t> lines;
    const auto it = records_.find(RecordKey{log, line, record});
    if (it == records_.end())
        return lines;
    for (const size_t live : it->second.live)
        if (namesIgnoreCase_ ? platform::EqualsIgnoringAsciiCase(rows_[live].fields[kCorrespondent], correspondent)
                             : rows_[live].fields[kCorrespondent] == correspondent)
            lines.push_back(rows_[live].changedLine);
    return lines;
}

std::vector<OpenChange> JournalBook::OpenChanges() const
{
    // A Change cut short on one machine of a shared folder and finished on
    // another has its finished row under the other host's name: its id
    // alone ends it.
    std::unordered_set<std::string_view> finishedElsewhere;
    for (const ChangeState& change : changes_)
        if (change.begunRow == kNone && change.finishedRow != kNone)
            finishedElsewhere.insert(rows_[change.finishedRow].fields[kChange]);
    std::vector<OpenChange> open;
    for (const ChangeState& change : changes_)
        if (change.begunRow != kNone && !change.ended
            && !finishedElsewhere.contains(rows_[change.begunRow].fields[kChange]))
            open.push_back({RowAt(change.begunRow), rows_[change.begunRow].fileLine});
    return open;
}

} // namespace review
