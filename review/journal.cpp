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

// The order here is the order on disk. Fields, TextFields and the Field enum list the same columns
// by position, so a column added or moved here has to be added or moved in all three. Load also
// compares a journal's header with these names one by one, so renaming a column makes existing
// journals read as not ours.
constexpr std::array<std::string_view, 17> kColumns = {
    "time",        "operator",    "host",        "event",       "change",      "log",
    "line",        "record",      "correspondent log", "changed line", "line before", "line after",
    "code",        "missed list", "missed list outcome", "result",
    "note",
};
// The columns of a journal begun before the note column.
constexpr size_t kOldColumns = kColumns.size() - 1;

// The text fields of a row in column order; null for the two numbers.
template <class Row>
auto TextFields(Row& row)
{
    using Text = decltype(&row.time);
    // A const row gives pointers to const text and a mutable row gives writable ones, so Apply
    // reads and RowAt writes through the same table. Both have to test for null before using a
    // slot, because line and changedLine are copied apart.
    return std::array<Text, kColumns.size()>{
        &row.time, &row.operatorName, &row.host, &row.event, &row.change, &row.log, nullptr, &row.record,
        &row.correspondent, nullptr, &row.before, &row.after, &row.code, &row.missed, &row.missedOutcome, &row.result, &row.note};
}

// The row's fields in column order, as text.
std::array<std::string, kColumns.size()> Fields(const JournalRow& row)
{
    // Zero stands for "no line" and is written as an empty field; ParseNumber reads an empty field
    // back as zero, so the value survives the round trip.
    const auto number = [](size_t n) { return n == 0 ? std::string() : std::to_string(n); };
    return {row.time,        row.operatorName,      row.host,       row.event,
            row.change,      row.log,               number(row.line), row.record,
            row.correspondent, number(row.changedLine), row.before, row.after,
            row.code,        row.missed,            row.missedOutcome, row.result,
            row.note};
}

// A spreadsheet may evaluate a cell that begins with one of these characters. The apostrophe is in
// the list for another reason: Load strips one leading apostrophe from every text field, so a text
// that really begins with one must get a second in front to come back whole.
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
    // The apostrophe goes in before the test for quoting, so it ends up inside the quotes: =A,B is
    // written as "'=A,B". Load takes the steps back in reverse, first the quotes and then the
    // apostrophe.
    std::string text;
    if (LooksLikeFormula(utf8))
        text = "'";
    text.append(utf8);
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    // A quote inside a quoted field is doubled: say "hi" becomes "say ""hi""".
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// With encode set, the fields are taken as code page 1250 text and written as UTF-8; the header is
// plain ASCII and goes out as it is. The default count is the largest size_t, which the countdown
// cannot bring to zero over 17 fields. With 16, the test meets zero at the seventeenth field and
// the note is left out.
std::string FormatFields(const auto& fields, bool encode, size_t count = size_t(-1))
{
    std::string out;
    bool first = true;
    for (const auto& field : fields) {
        if (count-- == 0)
            break;
        if (!first)
            out += ',';
        first = false;
        AppendField(out, encode ? platform::Cp1250ToUtf8(field) : std::string(field));
    }
    // WholeRows recognises a finished row by this CR LF, so the ending must stay both characters.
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
    // A block is loaded only when all sixteen bytes lie within n, so nothing past the text is
    // read. The plain loop below takes on from the same i for the last fifteen bytes at most, or
    // for everything without SSE2.
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, cr)),
                                         _mm_cmpeq_epi8(bytes, lf));
        // Bit k of the mask belongs to byte k, so the count of trailing zeros is the offset of the
        // first hit. In a block that begins "abc,", the lowest set bit is bit 3 and the result is
        // i + 3.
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
        // The mask collects the top bit of each byte. A byte outside ASCII has it set already, and
        // the comparison turns a backslash into 0xFF, so one test finds both.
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
    // The caller passes the same Record for row after row, so what the last call left in it is
    // dropped first.
    record.fields.clear();
    record.used = 0;
    damaged = false;
    if (at >= text.size())
        return false;
    const size_t size = text.size();
    // A CR LF pair counts once, at its LF; a CR alone counts as a break of its own. This keeps
    // line numbers right after a quoted field that spans several lines.
    const auto countBreaks = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= size || text[i + 1] != '\n')))
                ++line;
    };
    for (;;) {
        // After a comma at the very end of the text, at equals size. The bounds test then leads to
        // the unquoted path, which adds the empty last field: "a," gives "a" and "".
        const bool quoted = at < size && text[at] == '"';
        if (quoted) {
            // Quoted: up to the closing quote; a doubled quote stands for one.
            ++at;
            size_t quote = text.find('"', at);
            // With no closing quote the rest of the text becomes the last field and at moves to
            // the end, so the next call returns false. A row cut off in the middle of a quoted
            // field ends up here.
            if (quote == std::string_view::npos) {
                countBreaks(at, size);
                record.fields.push_back(text.substr(at));
                at = size;
                damaged = true;
                return true;
            }
            // A quote followed by another means the field's text differs from its bytes, so it is
            // assembled in a separate string. A quoted field without doubled quotes stays a view
            // into the text.
            if (quote + 1 < size && text[quote + 1] == '"') {
                if (record.used == record.unquoted.size())
                    record.unquoted.emplace_back();
                std::string& field = record.unquoted[record.used++];
                field.clear();
                // Each turn copies the text up to a quote and then looks at the next character:
                // another quote adds one to the field and the search goes on, anything else ends
                // the field. For "a""b" the turns append a, then one quote, then b, giving a"b.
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
        // For an unquoted field this finds its end. After a quoted one, at already stands behind
        // the closing quote and this only moves on to the separator.
        const size_t end = at + SeparatorIn(text.data() + at, size - at);
        if (!quoted)
            record.fields.push_back(text.substr(at, end - at));
        at = end;
        if (at >= size)
            return true;
        const char c = text[at++];
        if (c == ',')
            continue;
        // CR LF, CR alone and LF alone each end a record and count as one line.
        if (c == '\r' && at < size && text[at] == '\n')
            ++at;
        ++line;
        return true;
    }
}

// Empty text gives zero, matching what Fields writes for zero. At most 18 digits are taken, which
// a 64-bit size_t holds without overflow. The value may be half built when the result is false, so
// it counts only on true.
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

// Load reports a row with any other event as a damaged line, so a new kind of event has to be
// added here before its rows can be read.
bool KnownEvent(std::string_view event)
{
    return event == kEventChange || event == kEventUndo || event == kEventPassed || event == kEventFinished
        || event == kEventLeftNil || event == kEventShown;
}

// The events that name a record by its log and line and carry no change id.
bool OfRecord(std::string_view event)
{
    // Load relies on this split: these events need a log and a nonzero line, the others need a
    // change id.
    return event == kEventPassed || event == kEventLeftNil || event == kEventShown;
}

} // namespace

// Takes text that is already UTF-8 and quotes it by the same rules as the journal's rows, without
// a separator or line ending.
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

// The first sixteen columns only, the shape that Load accepts with withNote false.
std::string OldJournalHeader()
{
    return FormatFields(kColumns, false, kOldColumns);
}

// Without the note column the row has sixteen fields and any note in it is not written. The flag
// should follow the header of the journal that gets the row; Load reports that in withNote.
std::string FormatJournalRow(const JournalRow& row, bool withNote)
{
    return FormatFields(Fields(row), true, withNote ? kColumns.size() : kOldColumns);
}

// Runs the bytes through a temporary JournalBook, so there is one set of rules for what counts as
// a row. RowAt copies the texts, which lets the rows outlive the book. rows and rowLines run in
// parallel: entry i of one belongs to entry i of the other.
ParsedJournal ParseJournal(std::string_view bytes)
{
    ParsedJournal parsed;
    JournalBook book;
    JournalBook::Loaded loaded = book.Load(std::string(bytes));
    parsed.ours = loaded.ours;
    parsed.withNote = loaded.withNote;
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

// When ReadJournalBytes gives nothing, the result is a default ParsedJournal. A caller that must
// tell that case from an empty journal has to call ReadJournalBytes itself.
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

// withNote shapes only the row; the header handed over has the note column in either case.
void AppendJournalRow(std::string_view folder, const JournalRow& row, bool withNote)
{
    platform::AppendRecord(JournalPath(folder), JournalHeader(), FormatJournalRow(row, withNote), folder);
}

// The length of the leading part that ends with a complete row, zero when there is none. A row
// still without its CR LF at the end is left out, so a reader can stop there and take the rest
// later.
size_t WholeRows(std::string_view bytes)
{
    // An even count of quotes before a CR LF puts it outside (a doubled
    // quote inside a field counts twice).
    size_t whole = 0;
    bool quoted = false;
    size_t quote = bytes.find('"');
    for (size_t cr = bytes.find('\r'); cr != std::string_view::npos && cr + 1 < bytes.size();
         cr = bytes.find('\r', cr + 1)) {
        // The quote position carries over from one CR to the next, so each quote is looked at
        // once. In a,"b CR LF c" CR LF, the first CR has one quote before it and is skipped; the
        // second has two and ends the row at byte 10.
        for (; quote < cr; quote = bytes.find('"', quote + 1))
            quoted = !quoted;
        if (!quoted && bytes[cr + 1] == '\n')
            whole = cr + 2;
    }
    return whole;
}

std::string JournalTimeNow()
{
    return platform::UtcTimeNow();
}

// Rows are held in code page 1250 and turned into UTF-8 only when written, so the name is brought
// to the code page first.
std::string OperatorName()
{
    return platform::Utf8ToCp1250(platform::LoginName());
}

// The platform prefix matters here: without it the function would call itself.
std::string HostName()
{
    return platform::Utf8ToCp1250(platform::HostName());
}

// The sample time reads 2024-08-03 15:08 UTC, with the seconds dropped. Text of any other shape
// comes back unchanged. The length is tested first, so the positions after it exist.
std::string ShownTime(std::string_view time)
{
    // 2024-08-03T15:08:00Z
    if (time.size() == 20 && time[4] == '-' && time[7] == '-' && time[10] == 'T' && time[13] == ':'
        && time[19] == 'Z')
        return std::string(time.substr(0, 10)) + " " + std::string(time.substr(11, 5)) + " UTC";
    return std::string(time);
}

// Gives seconds since 1970 in UTC, or nothing when the shape, a digit, the month or the day is
// off. ShownElsewhere passes over rows whose time gives nothing.
std::optional<long long> JournalSeconds(std::string_view time)
{
    if (time.size() != 20 || time[4] != '-' || time[7] != '-' || time[10] != 'T' || time[13] != ':'
        || time[16] != ':' || time[19] != 'Z')
        return std::nullopt;
    const auto number = [&](size_t at, size_t n) -> std::optional<long long> {
        long long value = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (time[i] < '0' || time[i] > '9')
                return std::nullopt;
            value = value * 10 + (time[i] - '0');
        }
        return value;
    };
    const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
    const auto h = number(11, 2), min = number(14, 2), sec = number(17, 2);
    if (!y || !m || !d || !h || !min || !sec || *m < 1 || *m > 12 || *d < 1 || *d > 31)
        return std::nullopt;
    // Days from 1970-01-01 of a date of the proleptic Gregorian calendar.
    const long long year = *y - (*m <= 2 ? 1 : 0);
    // Years are counted from March, so the leap day falls at the end of a year and the month
    // formula needs no special case. For 2024-08-03T15:08:00Z: era 5, year 24 of it, day 155 of
    // the year and day 8921 of the era. 5 * 146097 + 8921 - 719468 gives day 19938, and with the
    // time of day 1722697680 seconds.
    const long long era = year / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (*m + (*m > 2 ? -3 : 9)) + 2) / 5 + *d - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + *h * 3600 + *min * 60 + *sec;
}

// The process id tells apart instances on one machine only; two hosts can have the same number,
// which is why ShownElsewhere compares the host as well.
std::string InstanceId()
{
    return std::to_string(platform::ProcessId());
}

std::string DescribeViewer(const Viewer& viewer)
{
    return "being looked at by " + viewer.by + " on " + viewer.host;
}

// A Change takes precedence over the other two wordings, and "passed" is what remains when neither
// flag is set.
std::string DescribeDecision(const Decision& decision)
{
    std::string text = decision.changed ? "changed to " + decision.code + " by "
                     : decision.leftNil ? std::string("left NIL by ")
                                        : std::string("passed by ");
    text += decision.by;
    text += " on ";
    text += ShownTime(decision.on);
    return text;
}

// --- JournalBook ------------------------------------------------------------

namespace {

// Positions in a row's fields, in the order of kColumns. Load stores field i of a record under
// index i, so a different order here would swap the columns' meanings.
enum Field : size_t {
    kTime, kOperator, kHost, kEvent, kChange, kLog, kLine, kRecord,
    kCorrespondent, kChangedLine, kBefore, kAfter, kCode, kMissed, kOutcome, kResult, kNote,
};

// FNV-1a over the bytes with ASCII letters folded to lower case.
size_t CaselessHash(std::string_view bytes)
{
    // Names that differ only in ASCII case must get the same hash, because RecordEqual treats them
    // as equal; otherwise a lookup could miss a record that is there.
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

// Has to be built with the same ignoreCase as RecordEqual. Only the log name is folded; the
// record's text is hashed byte for byte.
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

// Host and change id together form the key, so equal ids from two machines stay two Changes.
size_t JournalBook::ChangeHash::operator()(const ChangeKey& key) const
{
    const size_t hash = std::hash<std::string_view>{}(key.host);
    return hash ^ (std::hash<std::string_view>{}(key.change) + 0x9E3779B97F4A7C15u + (hash << 6) + (hash >> 2));
}

// Empties the book, so it belongs before Load. The table is built anew because its hash and
// equality get their case rule at construction, and entries filed under one rule could not be
// found under the other.
void JournalBook::SetNamesIgnoreCase(bool ignore)
{
    Clear();
    namesIgnoreCase_ = ignore;
    records_ = decltype(records_)(0, RecordHash(ignore), RecordEqual(ignore));
}

// Rows and table keys are views into the strings held by texts_ and files_, so those owners are
// emptied last.
void JournalBook::Clear()
{
    records_.clear();
    changeIndex_.clear();
    shownBy_.clear();
    shownRows_ = 0;
    changes_.clear();
    rows_.clear();
    texts_.clear();
    files_.clear();
}

// Each string has its own allocation, so the returned view stays valid while texts_ grows, until
// Clear.
std::string_view JournalBook::Keep(std::string text)
{
    texts_.push_back(std::make_unique<std::string>(std::move(text)));
    return *texts_.back();
}

// Adds the rows of the given bytes, which must begin with a header, to those already in the book.
// It can be called again for later rows. When the header is not the journal's, ours is false and
// no row is added.
JournalBook::Loaded JournalBook::Load(std::string bytes)
{
    Loaded loaded;
    // The book takes over the bytes because most rows are views into them. The separate allocation
    // keeps them in place when files_ grows.
    files_.push_back(std::make_unique<std::string>(std::move(bytes)));
    std::string_view text = *files_.back();
    // A UTF-8 byte order mark would otherwise become part of the first column name, and the header
    // would not match.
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
    loaded.withNote = record.fields.size() == kColumns.size();
    // The count is tested before the names, so the comparison cannot run past kColumns. A header
    // of sixteen fields is compared with the first sixteen names.
    if (damaged || (record.fields.size() != kColumns.size() && record.fields.size() != kOldColumns)
        || !std::equal(record.fields.begin(), record.fields.end(), kColumns.begin())) {
        loaded.ours = false;
        files_.pop_back();
        return loaded;
    }
    // A row takes one line break at least. The first bytes of a book size
    // its rows and tables at once, with room for an eighth more rows to be
    // appended; later ones (the rows appended since the last look) grow
    // them by doubling, so that following a journal row by row never
    // copies the rows it holds at each look.
    const size_t most = size_t(std::count(text.begin() + std::ptrdiff_t(at), text.end(), '\n'));
    if (rows_.empty()) {
        rows_.reserve(most + std::max<size_t>(most / 8, 64));
        records_.reserve(most);
        changeIndex_.reserve(most);
        changes_.reserve(most);
    } else if (rows_.size() + most > rows_.capacity()) {
        rows_.reserve(std::max(rows_.size() + most, rows_.capacity() * 2));
    }
    for (;;) {
        // A quoted field can carry a record over several lines. The line it begins on is kept
        // here, before NextRecord moves the count, and is used for both rows and damaged lines.
        const size_t begins = line;
        if (!NextRecord(text, at, line, record, damaged))
            break;
        if (record.fields.size() == 1 && record.fields[0].empty() && !damaged)
            continue; // an empty line
        Row row;
        // A row of the old shape (no note) reads with an empty note, also
        // in a journal of the new shape: the journal's bytes are read after
        // a header of either shape.
        const size_t count = record.fields.size();
        // The count is tested before the loop so that i stays within the row's fields. After a
        // number that does not parse, the loop stops and the row is reported as damaged.
        bool good = !damaged && (count == kFields || count == kOldColumns);
        for (size_t i = 0; good && i < count; ++i) {
            std::string_view field = record.fields[i];
            if (i == kLine || i == kChangedLine) {
                good = ParseNumber(field, i == kLine ? row.line : row.changedLine);
                continue;
            }
            // Takes off the one apostrophe that AppendField puts in front: '=1 reads as =1, and
            // ''x as 'x.
            if (!field.empty() && field.front() == '\'')
                field.remove_prefix(1);
            // Views stay on the file's bytes where the text is as it reads:
            // ASCII without a backslash, outside a field that held a doubled
            // quote.
            const bool plain = field.data() >= begin && field.data() + field.size() <= end && Plain(field);
            // Other text is converted to the code page and held in texts_, since the Record's own
            // strings are filled again by the next record.
            row.fields[i] = plain ? field : Keep(platform::Utf8ToCp1250(field));
        }
        const std::string_view event = row.fields[kEvent];
        good = good && KnownEvent(event)
            && (OfRecord(event) ? !row.fields[kLog].empty() && row.line != 0 : !row.fields[kChange].empty());
        if (!good) {
            // One bad row costs only itself: its first line is noted and reading goes on with the
            // next record.
            loaded.damagedLines.push_back(begins);
            continue;
        }
        row.fileLine = begins;
        Take(row);
        ++loaded.rows;
    }
    return loaded;
}

// Enters a row that did not come through Load. Its texts are copied, so the caller's row need not
// outlive the call, and they are taken as code page text without conversion. An empty text is left
// as the empty field of a fresh Row.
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

// Brings the tables up to date with one row. Rows must come in journal order, because a greater
// index means a later event here and in ShownElsewhere. The tables keep indexes rather than
// pointers, since rows_ may move when it grows.
void JournalBook::Take(const Row& row)
{
    const size_t at = rows_.size();
    rows_.push_back(row);
    const auto& f = row.fields;
    const RecordKey recordKey{f[kLog], row.line, f[kRecord]};

    if (f[kEvent] == kEventShown) {
        // For a shown row the change column holds the instance, which ShownElsewhere compares with
        // its own. Only the newest row of each host and instance is kept, so showing another
        // record replaces the earlier entry.
        shownBy_[ChangeKey{f[kHost], f[kChange]}] = at;
        ++shownRows_;
        return;
    }
    if (f[kEvent] == kEventPassed || f[kEvent] == kEventLeftNil) {
        RecordState& record = records_[recordKey];
        if (record.firstRow == kNone)
            record.firstRow = at;
        // A pass and a record left NIL share this slot; DecisionOf tells them apart by the row's
        // event.
        record.passedRow = at;
        record.decidedRow = at;
        return;
    }

    // The size before the insertion is the index that the new ChangeState gets just below. A key
    // already known returns its earlier index, so the begun, finished and undo rows of one Change
    // meet in one state.
    const auto [found, fresh] = changeIndex_.try_emplace(ChangeKey{f[kHost], f[kChange]}, changes_.size());
    if (fresh)
        changes_.emplace_back();
    ChangeState& change = changes_[found->second];
    const std::string_view event = f[kEvent];
    const std::string_view result = f[kResult];

    // A begun row only announces the Change. The record's decision stays as it was until a row
    // with the result done arrives.
    if (event == kEventChange && result == kResultBegun) {
        change.begunRow = at;
        return;
    }
    if (event == kEventFinished && result != kResultDone && result != kResultLeft)
        return; // finishing failed: the Change is still to be finished
    // A change row with any result other than begun ends the Change, but only done makes the
    // record count as changed.
    if (event == kEventChange || event == kEventFinished) {
        change.ended = true;
        if (event == kEventFinished)
            change.finishedRow = at;
        if (result == kResultDone) {
            RecordState& record = records_[recordKey];
            if (record.firstRow == kNone)
                record.firstRow = at;
            // A record can have several Changes in force at once; the last in this list speaks for
            // it.
            record.live.push_back(at);
            record.decidedRow = at;
        }
        return;
    }
    if (event == kEventUndo && result == kResultDone) {
        // Looked up rather than created, so an undo for a record that the book does not know
        // leaves no entry behind.
        auto it = records_.find(recordKey);
        if (it == records_.end())
            return;
        std::vector<size_t>& live = it->second.live;
        for (auto l = live.rbegin(); l != live.rend(); ++l) {
            const auto& changed = rows_[*l].fields;
            if (changed[kHost] == f[kHost] && changed[kChange] == f[kChange]) {
                // The reverse iterator has to be advanced before base() to name the same element.
                // With live rows 3, 7 and 9, undoing the Change of row 7 leaves 3 and 9, and row 9
                // still decides.
                live.erase(std::next(l).base());
                break;
            }
        }
        // An undo takes the record back to open: a pass before the Change
        // no longer speaks for it.
        if (live.empty())
            it->second.passedRow = kNone;
        // An undo also counts as dealing with the record, so notices of it being shown before this
        // row no longer apply.
        it->second.decidedRow = at;
    }
}

// A copy that does not depend on the book afterwards. The index must be below the number of rows.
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

// The newest Change in force wins, even over a pass entered after it. Without one the last pass or
// left NIL speaks, and without either the record is open and the result is empty.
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
        decision.note = row.fields[kNote];
        return decision;
    }
    if (record.passedRow == kNone)
        return std::nullopt;
    const Row& row = rows_[record.passedRow];
    decision.leftNil = row.fields[kEvent] == kEventLeftNil;
    decision.note = row.fields[kNote];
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

// Picks the row in the same order as DecisionOf but fills in fewer fields. A change to that order
// has to be made in both, or the two would give different answers for one record.
JournalBook::Verdict JournalBook::VerdictOn(std::string_view log, size_t line, std::string_view record) const
{
    Verdict verdict;
    const auto it = records_.find(RecordKey{log, line, record});
    if (it == records_.end())
        return verdict;
    const RecordState& state = it->second;
    if (!state.live.empty()) {
        const Row& row = rows_[state.live.back()];
        verdict.decided = verdict.changed = true;
        verdict.code = row.fields[kCode];
        verdict.by = row.fields[kOperator];
        return verdict;
    }
    if (state.passedRow == kNone)
        return verdict;
    const Row& row = rows_[state.passedRow];
    verdict.decided = true;
    verdict.leftNil = row.fields[kEvent] == kEventLeftNil;
    verdict.by = row.fields[kOperator];
    return verdict;
}

// Finds the newest sign that another instance has this record on screen. The value of now must be
// in seconds since 1970, as JournalSeconds gives them.
std::optional<Viewer> JournalBook::ShownElsewhere(std::string_view log, size_t line, std::string_view record,
                                                 std::string_view host, std::string_view instance,
                                                 long long now) const
{
    if (shownBy_.empty())
        return std::nullopt;
    const RecordKey key{log, line, record};
    const RecordEqual same(namesIgnoreCase_);
    const auto it = records_.find(key);
    // The last row that passed, changed or undid the record. A notice older than that row is
    // ignored below, because its viewer's look was followed by a decision.
    const size_t decided = it == records_.end() ? kNone : it->second.decidedRow;
    std::optional<Viewer> newest;
    size_t newestRow = 0;
    for (const auto& [who, at] : shownBy_) {
        // Host and instance must both match to be the caller itself; the same process id on
        // another machine is someone else.
        if (who.host == host && who.change == instance)
            continue;
        const Row& row = rows_[at];
        if (!same(RecordKey{row.fields[kLog], row.line, row.fields[kRecord]}, key))
            continue;
        if (decided != kNone && decided > at)
            continue;
        const std::optional<long long> since = JournalSeconds(row.fields[kTime]);
        if (!since || now - *since > kShownLastsSeconds)
            continue;
        // Newest goes by the position in the journal, not by the time in the row, so differing
        // clocks on two hosts do not affect the choice.
        if (!newest || at > newestRow) {
            newest = Viewer{std::string(row.fields[kOperator]), std::string(row.fields[kHost]),
                            std::string(row.fields[kTime])};
            newestRow = at;
        }
    }
    return newest;
}

// The lines that Changes still in force altered in the given correspondent log, in the order they
// were made. Undone Changes are no longer in live and so do not appear.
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
    // A finished row from another host lands in a ChangeState of its own, with no begun row. If
    // host A began change 7 and host B finished it, B's state puts 7 into the set and A's state is
    // then skipped.
    for (const ChangeState& change : changes_)
        if (change.begunRow == kNone && change.finishedRow != kNone)
            finishedElsewhere.insert(rows_[change.finishedRow].fields[kChange]);
    std::vector<OpenChange> open;
    // Changes come out in the order in which their first rows entered the book. One whose
    // finishing failed is still listed, because Take does not mark it as ended.
    for (const ChangeState& change : changes_)
        if (change.begunRow != kNone && !change.ended
            && !finishedElsewhere.contains(rows_[change.begunRow].fields[kChange]))
            open.push_back({RowAt(change.begunRow), rows_[change.begunRow].fileLine});
    return open;
}

} // namespace review
