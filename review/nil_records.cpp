// The folder's NIL records in one pass, their states from the journal, and
// the journal followed row by row.

#include "review/nil_records.h"

#include "platform/file_system.h"
#include "platform/file_tail.h"
#include "platform/text_file.h"
#include "review/log_line.h"
#include "review/review.h"

#include <algorithm>
#include <array>
#include <bit>
#include <exception>
#include <future>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Where the compiler can build one function for AVX2 and the processor is
// asked at run time, the pass takes thirty-two bytes a step.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define QUELLNOR_AVX2_PASS 1
#include <immintrin.h>
#endif

namespace review {

namespace {

char Folded(char c)
{
    return platform::LowerAscii(c);
}

// " NIL_" ends at `p` (its "_"), letters in any case.
bool NilTagEndsAt(const char* begin, const char* p)
{
    return p - begin >= 4 && p[-4] == ' ' && Folded(p[-3]) == 'n' && Folded(p[-2]) == 'i' && Folded(p[-1]) == 'l';
}

#if defined(QUELLNOR_AVX2_PASS)
struct TagHit {
    size_t at, crs;
};

// From offset 1 in steps of thirty-two bytes, as far as whole steps go or
// to a Ctrl-Z, which ends the text (`n` is then set to its offset): the
// tags' offsets with the CRs before each, in `hits`; gives the offset
// reached and, in `crs`, the CRs before it. The first byte is not a Ctrl-Z.
__attribute__((target("avx2"))) size_t ScanAvx2(const char* begin, size_t& n, size_t& crs, std::vector<TagHit>& hits)
{
    const __m256i ctrlZ = _mm256_set1_epi8(platform::kCtrlZ);
    const __m256i underscore = _mm256_set1_epi8('_');
    const __m256i ell = _mm256_set1_epi8('l');
    const __m256i lower = _mm256_set1_epi8(0x20);
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i zero = _mm256_setzero_si256();
    size_t counted = begin[0] == '\r';
    size_t i = 1;
    while (i + 32 <= n) {
        // Up to 255 steps, or to a step with a tag: each byte of `ends`
        // counts the CRs of its lane, summed into `counted` after.
        __m256i ends = zero;
        unsigned bits = 0;
        unsigned stops = 0;
        size_t at = i;
        for (int steps = 0; steps < 255 && i + 32 <= n && (bits | stops) == 0; ++steps, i += 32) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(begin + i));
            const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(begin + i - 1));
            bits = unsigned(_mm256_movemask_epi8(_mm256_and_si256(
                _mm256_cmpeq_epi8(bytes, underscore), _mm256_cmpeq_epi8(_mm256_or_si256(before, lower), ell))));
            stops = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, ctrlZ)));
            ends = _mm256_sub_epi8(ends, _mm256_cmpeq_epi8(bytes, cr));
            at = i;
        }
        const __m256i sums = _mm256_sad_epu8(ends, zero);
        counted += size_t(_mm256_extract_epi64(sums, 0)) + size_t(_mm256_extract_epi64(sums, 1)) +
                   size_t(_mm256_extract_epi64(sums, 2)) + size_t(_mm256_extract_epi64(sums, 3));
        if ((bits | stops) == 0)
            continue;
        // The step with tags or a Ctrl-Z is counted whole: its CRs up to
        // each tag, or up to the end, are counted again from its start.
        size_t stepCrs = 0;
        for (size_t k = at; k < at + 32; ++k)
            stepCrs += begin[k] == '\r';
        const size_t beforeStep = counted - stepCrs;
        const size_t end = stops ? at + size_t(std::countr_zero(stops)) : at + 32;
        while (bits) {
            const size_t tag = at + size_t(std::countr_zero(bits));
            bits &= bits - 1;
            if (tag >= end)
                break;
            if (!NilTagEndsAt(begin, begin + tag))
                continue;
            size_t crsBefore = beforeStep;
            for (size_t k = at; k < tag; ++k)
                crsBefore += begin[k] == '\r';
            hits.push_back({tag, crsBefore});
        }
        if (stops) {
            counted = beforeStep;
            for (size_t k = at; k < end; ++k)
                counted += begin[k] == '\r';
            n = end;
            crs = counted;
            return end;
        }
    }
    crs = counted;
    return i;
}

bool g_wideSteps = true;

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has && g_wideSteps;
}
#endif

// Calls `found(at, crs)` for each "_" that ends a " NIL_" of `text`, at
// offset `at`, with the number of CRs (line ends) before it. One pass over
// the text, thirty-two bytes a step where the processor has AVX2, sixteen
// where it has SSE2: the same loads find the tags and count the line ends.
template <class Found>
void ScanForTags(std::string_view text, Found&& found)
{
    const char* const begin = text.data();
    size_t n = text.size();
    size_t crs = 0; // CRs before offset i
    size_t i = 0;
    if (n > 0 && begin[0] == platform::kCtrlZ)
        return;
#if defined(QUELLNOR_AVX2_PASS)
    // The wide steps find a Ctrl-Z on their way; the others ask first.
    if (n >= 33 && HasAvx2()) {
        thread_local std::vector<TagHit> hits;
        hits.clear();
        i = ScanAvx2(begin, n, crs, hits);
        for (; i < n && begin[i] != platform::kCtrlZ; ++i) {
            if (begin[i] == '_' && NilTagEndsAt(begin, begin + i))
                hits.push_back({i, crs});
            crs += begin[i] == '\r';
        }
        for (const TagHit& hit : hits)
            found(hit.at, hit.crs, i);
        return;
    }
#endif
    if (const size_t z = text.find(platform::kCtrlZ); z != std::string_view::npos)
        n = z;
#if defined(__SSE2__)
    if (n >= 17) {
        const __m128i underscore = _mm_set1_epi8('_');
        const __m128i ell = _mm_set1_epi8('l');
        const __m128i lower = _mm_set1_epi8(0x20);
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i zero = _mm_setzero_si128();
        // Each byte of `ends` counts the CRs of its lane (a compare gives
        // -1, subtracted); they are summed before a lane can overflow.
        __m128i ends = zero;
        int steps = 0;
        // The first byte has no byte before it: it is looked at alone.
        size_t counted = begin[0] == '\r';
        const auto flush = [&] {
            const __m128i sums = _mm_sad_epu8(ends, zero);
            counted += size_t(_mm_cvtsi128_si32(sums)) + size_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
            ends = zero;
            steps = 0;
        };
        const auto hits = [&](size_t at) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at - 1));
            ends = _mm_sub_epi8(ends, _mm_cmpeq_epi8(bytes, cr));
            return unsigned(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(bytes, underscore), _mm_cmpeq_epi8(_mm_or_si128(before, lower), ell))));
        };
        // The tags found from offset `at`, whose CRs `ends` holds already.
        const auto take = [&](size_t at, unsigned bits, size_t width) {
            flush();
            // The CRs of the bytes just counted come off again, up to each tag.
            size_t ahead = 0;
            for (size_t k = at; k < at + width; ++k)
                ahead += begin[k] == '\r';
            counted -= ahead;
            while (bits) {
                const size_t tag = at + size_t(std::countr_zero(bits));
                bits &= bits - 1;
                if (!NilTagEndsAt(begin, begin + tag))
                    continue;
                size_t crsBefore = counted;
                for (size_t k = at; k < tag; ++k)
                    crsBefore += begin[k] == '\r';
                found(tag, crsBefore, n);
            }
            counted += ahead;
        };
        // Two steps at a time: one test of both steps' tags.
        for (i = 1; i + 32 <= n; i += 32) {
            const unsigned low = hits(i);
            const unsigned high = hits(i + 16);
            if ((low | high) != 0)
                take(i, low | (high << 16), 32);
            if (++steps == 127)
                flush();
        }
        for (; i + 16 <= n; i += 16) {
            if (const unsigned bits = hits(i))
                take(i, bits, 16);
            if (++steps == 127)
                flush();
        }
        flush();
        crs = counted;
    }
#endif
    for (; i < n; ++i) {
        if (begin[i] == '_' && NilTagEndsAt(begin, begin + i))
            found(i, crs, n);
        crs += begin[i] == '\r';
    }
}

// ASCII letters of `text` and `upperNeedle` (already upper-cased) compared
// ignoring case.
bool HoldsIgnoringCase(std::string_view text, std::string_view upperNeedle)
{
    if (upperNeedle.size() > text.size())
        return false;
    const size_t last = text.size() - upperNeedle.size();
    for (size_t i = 0; i <= last; ++i) {
        size_t k = 0;
        while (k < upperNeedle.size() && platform::UpperAscii(text[i + k]) == upperNeedle[k])
            ++k;
        if (k == upperNeedle.size())
            return true;
    }
    return false;
}

struct KhzBand {
    int low, high;
    const char* name;
};
constexpr std::array<KhzBand, 11> kKhzBands = {{
    {1800, 2000, "160m"},
    {3500, 4000, "80m"},
    {5250, 5450, "60m"},
    {7000, 7300, "40m"},
    {10100, 10150, "30m"},
    {14000, 14350, "20m"},
    {18068, 18168, "17m"},
    {21000, 21450, "15m"},
    {24890, 24990, "12m"},
    {28000, 29700, "10m"},
    {50000, 54000, "6m"},
}};
struct Designator {
    std::string_view field, name;
};
constexpr std::array<Designator, 7> kDesignators = {{
    {"50", "6m"},
    {"70", "4m"},
    {"144", "2m"},
    {"222", "1.25m"},
    {"432", "70cm"},
    {"902", "33cm"},
    {"1.2G", "23cm"},
}};

int BandRank(std::string_view frequency)
{
    for (size_t d = 0; d < kDesignators.size(); ++d)
        if (frequency == kDesignators[d].field)
            return int(kKhzBands.size() + d);
    if (frequency.empty() || frequency.size() > 9)
        return 100;
    int khz = 0;
    for (const char c : frequency) {
        if (c < '0' || c > '9')
            return 100;
        khz = khz * 10 + (c - '0');
    }
    for (size_t b = 0; b < kKhzBands.size(); ++b)
        if (khz >= kKhzBands[b].low && khz <= kKhzBands[b].high)
            return int(b);
    return 100;
}

} // namespace

std::uint64_t StampKey(const platform::FileStamp& stamp)
{
    if (!stamp.exists)
        return 0;
    // Each part mixed in with a multiply and the high bits folded down
    // (splitmix64's finalizer).
    std::uint64_t key = 0x9E3779B97F4A7C15u;
    for (const std::uint64_t part :
         {stamp.device, stamp.inode, std::uint64_t(stamp.size), std::uint64_t(stamp.modified)}) {
        key ^= part + 0x9E3779B97F4A7C15u + (key << 6) + (key >> 2);
        key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9u;
        key = (key ^ (key >> 27)) * 0x94D049BB133111EBu;
        key ^= key >> 31;
    }
    return key == 0 ? 1 : key;
}

std::string BandOf(std::string_view frequency)
{
    for (const Designator& d : kDesignators)
        if (frequency == d.field)
            return std::string(d.name);
    const int rank = BandRank(frequency);
    return rank < int(kKhzBands.size()) ? std::string(kKhzBands[size_t(rank)].name) : std::string(frequency);
}

void NilRecords::Read(const std::string& folder, const std::vector<std::string>& entries)
{
    folder_ = folder;
    entries_ = entries;
    logEntries_.clear();
    logStamps_.clear();
    texts_.clear();
    records_.clear();
    codes_.clear();
    operators_.clear();
    unreadable_.clear();
    open_ = 0;
    // The journal is read into its book (the book of an earlier folder
    // cleared first) on a thread of its own while the logs are read here:
    // the two share nothing until the records are judged. Where no thread
    // can be made, it is read after the logs.
    const auto anew = [this] {
        ForgetJournal();
        return TakeJournal();
    };
    std::future<JournalTaken> journal;
    try {
        journal = std::async(std::launch::async, anew);
    } catch (const std::system_error&) {
        journal = std::async(std::launch::deferred, anew);
    }
    std::vector<char> bytes;
    for (size_t e = 0; e < entries_.size(); ++e) {
        if (!NamesLog(entries_[e]))
            continue;
        logEntries_.push_back(std::uint32_t(e));
        logStamps_.emplace_back();
        try {
            ReadLog(platform::JoinPath(folder_, entries_[e]), std::uint32_t(e), bytes);
        } catch (const std::exception& error) {
            unreadable_.emplace_back(entries_[e], error.what());
        }
    }
    logStamps_.shrink_to_fit();
    records_.shrink_to_fit();
    texts_.shrink_to_fit();
    open_ = records_.size();
    JudgeTaken(journal.get());
}

void NilRecords::ReadLog(const std::string& path, std::uint32_t entry, std::vector<char>& buffer)
{
    platform::FileStamp stamp;
    const std::string_view text = platform::ReadWholeFile(path, buffer, &stamp);
    logStamps_.back() = StampKey(stamp);
    size_t lastLineEnd = 0; // the end of the last record taken, so a line with two tags counts once
    // `end`: where the text ends, at its first Ctrl-Z, as the walk's reader
    // reads it.
    ScanForTags(text, [&](size_t at, size_t crs, size_t end) {
        if (at < lastLineEnd)
            return;
        // The line: from after the CR before it (and an LF right after
        // that CR) up to the next CR.
        size_t start = text.rfind('\r', at);
        start = start == std::string_view::npos ? 0 : start + 1;
        if (start > 0 && start < text.size() && text[start] == '\n')
            ++start;
        const size_t lineEnd = std::min(text.find('\r', at), end);
        lastLineEnd = lineEnd;
        AddRecord(text.substr(start, lineEnd - start), entry, std::uint32_t(crs + 1), start);
    });
}

void NilRecords::AddRecord(std::string_view line, std::uint32_t entry, std::uint32_t number, std::uint64_t offset)
{
    Record record;
    record.text = std::uint32_t(texts_.size());
    record.size = std::uint32_t(line.size());
    record.entry = entry;
    record.line = number;
    record.offsetLow = std::uint32_t(offset);
    record.offsetHigh = std::uint32_t(offset >> 32);
    texts_.append(line);
    char* const text = texts_.data() + record.text;
    for (size_t k = 0; k < line.size(); ++k)
        text[k] = platform::UpperAscii(text[k]);
    const std::string_view upper(text, line.size());
    const auto span = [&](std::string_view field) {
        Span s;
        const size_t at = size_t(field.data() - upper.data());
        if (field.empty() || at + field.size() > 0xFFFF)
            return s;
        s.at = std::uint16_t(at);
        s.size = std::uint16_t(field.size());
        return s;
    };
    record.fields[kFrequency] = span(TakeField(Trim(RemoveFirst(upper, 4))));
    FieldWalk walk(upper);
    record.fields[kMode] = span(walk.Next());
    record.fields[kDate] = span(walk.Next());
    record.fields[kTime] = span(walk.Next());
    record.fields[kOwn] = span(walk.Next());
    walk.Skip(2);
    record.fields[kWorked] = span(walk.Next());
    records_.push_back(record);
}

RecordOffset NilRecords::OffsetOf(size_t i) const
{
    const Record& r = records_[i];
    RecordOffset at;
    at.offset = (std::uint64_t(r.offsetHigh) << 32) | r.offsetLow;
    // The logs read lie in the file list's order, as the records do.
    const auto log = std::lower_bound(logEntries_.begin(), logEntries_.end(), r.entry);
    if (log != logEntries_.end() && *log == r.entry)
        at.log = logStamps_[size_t(log - logEntries_.begin())];
    return at;
}

std::string_view NilRecords::Text(size_t i) const
{
    const Record& r = records_[i];
    return std::string_view(texts_).substr(r.text, r.size);
}

std::string_view NilRecords::Field(size_t i, FieldIndex field) const
{
    const Span s = records_[i].fields[field];
    return Text(i).substr(s.at, s.size);
}

std::string NilRecords::Column(size_t i, RecordColumn column) const
{
    switch (column) {
    case RecordColumn::Log: return std::string(Log(i));
    case RecordColumn::Line: return std::to_string(Line(i));
    case RecordColumn::Time: {
        std::string time(Field(i, kDate));
        const std::string_view hhmm = Field(i, kTime);
        if (!time.empty() && !hhmm.empty())
            time += ' ';
        return time.append(hhmm);
    }
    case RecordColumn::OwnCall: return std::string(Field(i, kOwn));
    case RecordColumn::WorkedCall: return std::string(Field(i, kWorked));
    case RecordColumn::Band: return BandOf(Field(i, kFrequency));
    case RecordColumn::Mode: return std::string(Field(i, kMode));
    case RecordColumn::State: return StateText(i);
    }
    return {};
}

std::optional<Decision> NilRecords::DecisionOf(size_t i) const
{
    if (State(i) == RecordState::Open)
        return std::nullopt;
    return book_.Find(Log(i), Line(i), Text(i));
}

std::string NilRecords::StateText(size_t i) const
{
    const std::optional<Decision> decision = DecisionOf(i);
    if (!decision) {
        const std::optional<Viewer> viewer = ViewerOf(i);
        return viewer ? DescribeViewer(*viewer) : std::string("open");
    }
    std::string text = DescribeDecision(*decision);
    if (!decision->note.empty())
        text += "; note: " + decision->note;
    return text;
}

std::optional<Viewer> NilRecords::ViewerOf(size_t i) const
{
    static const std::string host = HostName();
    static const std::string instance = InstanceId();
    const std::optional<long long> now = JournalSeconds(JournalTimeNow());
    return book_.ShownElsewhere(Log(i), Line(i), Text(i), host, instance, now.value_or(0));
}

size_t NilRecords::Find(std::string_view log, size_t line) const
{
    // The records lie in the walk's order: by entry, then by line.
    for (const std::uint32_t e : logEntries_) {
        if (!platform::EqualsIgnoringAsciiCase(entries_[e], log))
            continue;
        const auto it = std::lower_bound(records_.begin(), records_.end(), std::pair(e, line),
                                         [](const Record& r, const std::pair<std::uint32_t, size_t>& key) {
                                             return r.entry != key.first ? r.entry < key.first : r.line < key.second;
                                         });
        if (it != records_.end() && it->entry == e && it->line == line)
            return size_t(it - records_.begin());
    }
    return kNone;
}

size_t NilRecords::IndexIn(std::vector<std::string>& names, std::string_view name, size_t most)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return i;
    if (names.size() >= most)
        return most; // past the table: the name is looked up in the book
    names.emplace_back(name);
    return names.size() - 1;
}

bool NilRecords::Judge(size_t i)
{
    Record& r = records_[i];
    // The verdict alone: no text of the decision is copied.
    const JournalBook::Verdict decision = book_.VerdictOn(Log(i), Line(i), Text(i));
    const RecordState state = !decision.decided  ? RecordState::Open
                              : decision.changed ? RecordState::Changed
                              : decision.leftNil ? RecordState::LeftNil
                                                 : RecordState::Passed;
    std::uint8_t code = 0;
    std::uint16_t by = 0;
    if (decision.decided) {
        code = std::uint8_t(decision.changed ? IndexIn(codes_, decision.code, 0xFF) : 0);
        by = std::uint16_t(IndexIn(operators_, decision.by, 0xFFFF));
    }
    if (state == RecordState(r.state) && code == r.code && by == r.by)
        return false;
    if (RecordState(r.state) == RecordState::Open)
        --open_;
    if (state == RecordState::Open)
        ++open_;
    r.state = std::uint8_t(state);
    r.code = code;
    r.by = by;
    return true;
}

void NilRecords::ForgetJournal()
{
    book_.Clear();
    journalRead_ = 0;
    lastShown_.clear();
    journalOurs_ = true;
    journalProblem_.clear();
}

std::vector<size_t> NilRecords::FollowJournal()
{
    return JudgeTaken(TakeJournal());
}

NilRecords::JournalTaken NilRecords::TakeJournal()
{
    JournalTaken nothing;
    JournalTaken all;
    all.what = JournalTaken::kAll;
    if (!journalOurs_ || folder_.empty())
        return nothing;
    const std::string path = JournalPath(folder_);
    platform::FileTail tail;
    try {
        if (!platform::FileExists(path)) {
            if (journalRead_ == 0)
                return nothing;
            tail.size = 0; // gone: as a journal replaced by an empty one
        } else {
            tail = platform::ReadFileTail(path, journalRead_);
        }
    } catch (const std::exception& error) {
        journalProblem_ = error.what();
        return nothing;
    }
    journalProblem_.clear();
    bool again = false;
    if (tail.size < journalRead_) {
        // Replaced by a shorter file: read again from its start.
        book_.Clear();
        journalRead_ = 0;
        lastShown_.clear();
        again = true;
        try {
            tail = tail.size == 0 ? platform::FileTail{} : platform::ReadFileTail(path, 0);
        } catch (const std::exception& error) {
            journalProblem_ = error.what();
            tail = {};
        }
    }
    // Only whole rows: a row being appended now is taken at the next look.
    // A row ends at a CR LF outside quotes; the bytes read begin where a row
    // begins, so an even count of quotes before a CR LF puts it outside
    // (a doubled quote inside a field counts twice).
    // Quotes are few (a field with a comma, a quote or a line break): the
    // CRs and the quotes are each found by a search of their own.
    size_t whole = std::string::npos;
    bool quoted = false;
    const std::string_view bytes = tail.bytes;
    size_t quote = bytes.find('"');
    for (size_t cr = bytes.find('\r'); cr != std::string_view::npos && cr + 1 < bytes.size();
         cr = bytes.find('\r', cr + 1)) {
        for (; quote < cr; quote = bytes.find('"', quote + 1))
            quoted = !quoted;
        if (!quoted && bytes[cr + 1] == '\n')
            whole = cr;
    }
    if (whole == std::string::npos)
        return again ? all : nothing;
    tail.bytes.resize(whole + 2);
    const size_t taken = tail.bytes.size();
    const size_t rowsBefore = book_.RowCount();
    const bool first = journalRead_ == 0;
    const JournalBook::Loaded loaded = book_.Load(first ? std::move(tail.bytes) : JournalHeader() + tail.bytes);
    if (!loaded.ours) {
        journalOurs_ = false;
        journalProblem_ = JournalPath(folder_) + " is not a journal of this program";
        return nothing;
    }
    journalRead_ += taken;
    if (first)
        return all;
    JournalTaken rows;
    rows.what = JournalTaken::kRowsFrom;
    rows.rowsBefore = rowsBefore;
    return rows;
}

std::vector<size_t> NilRecords::JudgeTaken(const JournalTaken& taken)
{
    std::vector<size_t> changed;
    if (taken.what == JournalTaken::kNothing)
        return changed;
    if (taken.what == JournalTaken::kAll) {
        // Every record once, by the book's lookup.
        for (size_t i = 0; i < records_.size(); ++i)
            if (Judge(i))
                changed.push_back(i);
        return changed;
    }
    for (size_t row = taken.rowsBefore; row < book_.RowCount(); ++row) {
        const JournalRow r = book_.RowAt(row);
        const size_t i = Find(r.log, r.line);
        // A record decided again by the same operator with the same code is
        // still news: its time is another.
        const bool touched = i != kNone && (Judge(i) || State(i) != RecordState::Open || r.event == kEventShown);
        if (touched && std::find(changed.begin(), changed.end(), i) == changed.end())
            changed.push_back(i);
        if (r.event == kEventShown) {
            // The record the instance showed before is no longer looked at.
            size_t& before = lastShown_.try_emplace(r.host + '\n' + r.change, kNone).first->second;
            if (before != i && before < records_.size() &&
                std::find(changed.begin(), changed.end(), before) == changed.end())
                changed.push_back(before);
            before = i;
        }
    }
    return changed;
}

std::vector<std::uint32_t> NilRecords::Select(std::string_view filter) const
{
    const std::string needle = UpperCase(Trim(filter));
    std::vector<std::uint32_t> rows;
    rows.reserve(needle.empty() ? records_.size() : records_.size() / 16);
    if (needle.empty()) {
        for (size_t i = 0; i < records_.size(); ++i)
            rows.push_back(std::uint32_t(i));
        return rows;
    }
    // The state's words: each code and name is looked at once, not once a
    // record.
    std::vector<char> codeHolds, byHolds;
    for (const std::string& code : codes_)
        codeHolds.push_back(HoldsIgnoringCase(code, needle) || HoldsIgnoringCase("changed to " + code, needle));
    for (const std::string& by : operators_)
        byHolds.push_back(HoldsIgnoringCase(by, needle));
    const bool openHolds = HoldsIgnoringCase("open", needle);
    const bool passedHolds = HoldsIgnoringCase("passed", needle);
    const bool leftHolds = HoldsIgnoringCase("left NIL", needle);
    const bool changedHolds = HoldsIgnoringCase("changed to ", needle);
    // Past the tables of names (hundreds of codes or thousands of
    // operators), the book tells.
    const auto CodeOf = [&](size_t i, const std::string& text) {
        const std::optional<Decision> d = DecisionOf(i);
        return d && (HoldsIgnoringCase(d->code, text) || HoldsIgnoringCase(d->by, text));
    };
    const auto stateHolds = [&](size_t i) {
        const Record& r = records_[i];
        switch (RecordState(r.state)) {
        case RecordState::Open: return openHolds;
        case RecordState::Passed: break;
        case RecordState::LeftNil:
            if (leftHolds)
                return true;
            break;
        case RecordState::Changed:
            if (changedHolds || (r.code < codeHolds.size() ? codeHolds[r.code] != 0 : CodeOf(i, needle)))
                return true;
            break;
        }
        if (passedHolds && RecordState(r.state) == RecordState::Passed)
            return true;
        return r.by < byHolds.size() ? byHolds[r.by] != 0 : CodeOf(i, needle);
    };
    for (size_t i = 0; i < records_.size(); ++i)
        if (HoldsIgnoringCase(WorkedCall(i), needle) || HoldsIgnoringCase(OwnCall(i), needle) ||
            HoldsIgnoringCase(Log(i), needle) || stateHolds(i))
            rows.push_back(std::uint32_t(i));
    return rows;
}

void NilRecords::Sort(std::vector<std::uint32_t>& rows, RecordColumn column, bool descending) const
{
    const auto ordered = [&](auto less) {
        std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
            const bool before = descending ? less(b, a) : less(a, b);
            return before;
        });
    };
    const auto byField = [&](FieldIndex f) {
        ordered([&, f](std::uint32_t a, std::uint32_t b) { return Field(a, f) < Field(b, f); });
    };
    switch (column) {
    case RecordColumn::Log:
        ordered([&](std::uint32_t a, std::uint32_t b) { return platform::LessIgnoringAsciiCase(Log(a), Log(b)); });
        break;
    case RecordColumn::Line:
        ordered([&](std::uint32_t a, std::uint32_t b) { return records_[a].line < records_[b].line; });
        break;
    case RecordColumn::Time:
        ordered([&](std::uint32_t a, std::uint32_t b) {
            const std::string_view da = Field(a, kDate), db = Field(b, kDate);
            return da != db ? da < db : Field(a, kTime) < Field(b, kTime);
        });
        break;
    case RecordColumn::OwnCall: byField(kOwn); break;
    case RecordColumn::WorkedCall: byField(kWorked); break;
    case RecordColumn::Mode: byField(kMode); break;
    case RecordColumn::Band:
        ordered([&](std::uint32_t a, std::uint32_t b) {
            return BandRank(Field(a, kFrequency)) < BandRank(Field(b, kFrequency));
        });
        break;
    case RecordColumn::State:
        ordered([&](std::uint32_t a, std::uint32_t b) {
            const Record& ra = records_[a];
            const Record& rb = records_[b];
            if (ra.state != rb.state)
                return ra.state < rb.state;
            if (RecordState(ra.state) != RecordState::Changed || ra.code == rb.code)
                return false;
            const std::string_view ca = ra.code < codes_.size() ? std::string_view(codes_[ra.code]) : "";
            const std::string_view cb = rb.code < codes_.size() ? std::string_view(codes_[rb.code]) : "";
            return ca < cb;
        });
        break;
    }
}

void NilRecords::UseWideSteps(bool wide)
{
#if defined(QUELLNOR_AVX2_PASS)
    g_wideSteps = wide;
#else
    (void)wide;
#endif
}

size_t NilRecords::BytesBeyondTexts() const
{
    size_t names = 0;
    for (const auto* list : {&codes_, &operators_})
        for (const std::string& name : *list)
            names += sizeof(std::string) + name.capacity();
    return records_.capacity() * sizeof(Record) + logEntries_.capacity() * sizeof(std::uint32_t) +
           logStamps_.capacity() * sizeof(std::uint64_t) + names;
}

} // namespace review
