// Likely matches of a NIL record among the lines of its correspondent log.

#include "review/likely_match.h"

#include "platform/file_system.h"
#include "platform/text_file.h"
#include "review/band_plan.h"
#include "review/cabrillo_time.h"
#include "review/field_walk.h"
#include "review/log_line.h"
#include "review/qso_fields.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <utility>

namespace review {

namespace {

using platform::EqualsIgnoringAsciiCase;

constexpr std::int64_t kWindowMinutes = 10;

// --- The record and the window ----------------------------------------------------

struct Record {
    bool readable = false;
    int band = 0;
    ModeClass mode = ModeClass::Other;
    std::string_view modeText;
    std::int64_t moment = 0;      // minutes since 1970-01-01
    std::int64_t centre = 0;      // the moment the correspondent's clock showed then
    std::int64_t centreDay = 0;
    int centreMinute = 0;
    char centreDate[10] = {};
    bool nearMidnight = false;    // the window reaches into another day
    std::string_view ownCall, sentExchange, workedCall;
};


Record ReadRecord(std::string_view line, int offset)
{
    Record r;
    const QsoFields f = ReadQso(line);
    if (!f.readable || f.ownCall.empty())
        return r;
    r.band = f.band;
    r.modeText = f.mode;
    r.mode = ClassOfMode(f.mode);
    r.moment = f.moment;
    r.centre = f.moment + offset;
    r.centreDay = r.centre >= 0 ? r.centre / 1440 : (r.centre - 1439) / 1440;
    r.centreMinute = int(r.centre - r.centreDay * 1440);
    CivilText(r.centreDay, r.centreDate);
    r.nearMidnight = r.centreMinute < kWindowMinutes || r.centreMinute > 1439 - kWindowMinutes;
    r.ownCall = f.ownCall;
    r.sentExchange = f.sentExchange;
    r.workedCall = f.workedCall;
    r.readable = true;
    return r;
}

// What a row that passes the band, mode and time has against the record.
struct Candidate {
    int minutes = 0; // row's time less the record's
    Likeness call, exchange;
    std::string_view worked, received;
    int penalty = 0;
};

class Scorer {
public:
    Scorer(std::string_view record, const MarkOptions& options)
        : options_(options), record_(ReadRecord(record, options.offset.known ? options.offset.minutes : 0))
    {
        if (options_.oneEditRule)
            record_.mode = ModeClass::Other;
        // Within one day, the times of the window as texts 'HHMM' read as
        // numbers in text order: a time outside [first, last] in that order
        // is outside the window, valid or not.
        if (record_.readable && !record_.nearMidnight) {
            firstTime_ = TimeText(record_.centreMinute - kWindowMinutes);
            lastTime_ = TimeText(record_.centreMinute + kWindowMinutes);
        }
    }
    bool Readable() const { return record_.readable; }
    const Record& TheRecord() const { return record_; }

    [[gnu::always_inline]] bool Score(std::string_view line, Candidate& c)
    {
        if (!IsQsoLine(line))
            return false;
        // Most lines are far from the record in time: tell that first, with
        // as little reading as can be, before anything else is read.
        std::int64_t apart = 0;
        const LeadingFields lead = leading_.Read(line);
        if (lead.known) {
            if (lead.time.size() != 4)
                return false;
            const std::uint32_t time = TextOrder(lead.time.data());
            if (time < firstTime_ || time > lastTime_ || !InWindow(lead.date, lead.time, apart))
                return false;
        }
        FieldWalk walk(line);
        const WhenFields when = ReadWhen(walk);
        if (!lead.known && !InWindow(when.date, when.time, apart))
            return false;

        const QsoPart qso(line);
        if (qso.Field(when.date).empty() || qso.Field(when.time).empty() ||
            !EqualsIgnoringAsciiCase(qso.Field(when.mode), record_.modeText) ||
            Band(AlignedFrequency(qso.Text())) != record_.band)
            return false;
        const CallFields calls = ReadCalls(walk);
        c.worked = qso.Field(calls.workedCall);
        if (c.worked.empty())
            return false;
        c.received = qso.Field(calls.receivedExchange);
        c.call = CompareTexts(c.worked, record_.ownCall, record_.mode);
        c.exchange = record_.sentExchange.empty() ? Likeness{}
                                                  : CompareTexts(c.received, record_.sentExchange, record_.mode);
        if (options_.oneEditRule) {
            if (c.call.cost > 2 && c.exchange.cost != 0)
                return false;
        } else if (c.call.cost > 2 && c.exchange.cost != 0 && !(c.call.cost <= 3 && c.exchange.cost <= 1)) {
            // Two edits count only where both are likely ones; a likely and
            // a plain one only with the exchange nearly as sent.
            return false;
        }
        const int off = int(apart);
        c.minutes = int(apart + (record_.centre - record_.moment));
        c.penalty = 4 * std::min(c.call.cost, 6) + 2 * std::min(c.exchange.cost, 4) + (off < 0 ? -off : off);
        return true;
    }

private:
    bool InWindow(std::string_view date, std::string_view time, std::int64_t& apart) const
    {
        const int minute = MinuteOfDay(time);
        if (minute < 0)
            return false;
        if (SameDate(date, std::string_view(record_.centreDate, 10))) {
            apart = minute - record_.centreMinute;
        } else {
            if (!record_.nearMidnight)
                return false;
            const std::int64_t moment = Moment(date, time);
            if (moment < 0)
                return false;
            apart = moment - record_.centre;
        }
        return apart <= kWindowMinutes && apart >= -kWindowMinutes;
    }

    // Four characters as a number that orders as the text does.
    static std::uint32_t TextOrder(const char* four)
    {
        return std::uint32_t(static_cast<unsigned char>(four[0])) << 24 |
               std::uint32_t(static_cast<unsigned char>(four[1])) << 16 |
               std::uint32_t(static_cast<unsigned char>(four[2])) << 8 | static_cast<unsigned char>(four[3]);
    }
    static std::uint32_t TimeText(int minute)
    {
        const char text[4] = {char('0' + minute / 600), char('0' + minute / 60 % 10), char('0' + minute % 60 / 10),
                              char('0' + minute % 10)};
        return TextOrder(text);
    }

    MarkOptions options_;
    Record record_;
    LeadingFieldReader leading_;
    std::uint32_t firstTime_ = 0, lastTime_ = 0xFFFFFFFFu; // no bound near midnight
};

// --- Reasons in words --------------------------------------------------------------

std::string Count(int n, std::string_view one, std::string_view many)
{
    static constexpr std::string_view kNumbers[] = {"no", "one", "two", "three", "four"};
    return std::string(kNumbers[std::clamp(n, 0, 4)]) + " " + std::string(n == 1 ? one : many);
}

// How `logged` differs from `truth`: "one Morse-similar letter from Q1AA".
std::string HowFar(const Likeness& l, std::string_view truth, std::string_view letter)
{
    const std::string s(letter);
    std::string how;
    switch (l.kind) {
    case Difference::Equal: return {};
    case Difference::Morse: how = Count(l.edits, "Morse-similar " + s, "Morse-similar " + s + "s"); break;
    case Difference::Spacing: how = s + "s split or joined"; break;
    case Difference::Sound: how = Count(l.edits, "sound-alike " + s, "sound-alike " + s + "s"); break;
    case Difference::Shift: how = l.edits == 1 ? "a shift error" : Count(l.edits, "", "shift errors"); break;
    case Difference::ZeroO: how = "\xC3\x98 and O swapped"; break;
    case Difference::Edit: how = Count(l.edits, s, s + "s"); break;
    case Difference::Far: return "unlike " + std::string(truth);
    }
    return how + " from " + std::string(truth);
}

std::string Reason(const Candidate& c, const Record& r, const ClockOffset& offset)
{
    std::string reason = "call " + std::string(c.worked);
    if (c.call.kind == Difference::Equal)
        reason += ", the record's own call";
    else
        reason += ", " + HowFar(c.call, r.ownCall, "letter");
    if (c.exchange.kind == Difference::Equal)
        reason += "; exchange " + std::string(c.received) + " as sent";
    else if (c.exchange.cost <= 2)
        reason += "; exchange " + std::string(c.received) + ", " + HowFar(c.exchange, r.sentExchange, "character");
    reason += "; ";
    if (c.minutes == 0)
        reason += "same minute as the record";
    else
        reason += std::to_string(c.minutes < 0 ? -c.minutes : c.minutes) + " min " +
                  (c.minutes < 0 ? "before" : "after") + " the record";
    if (offset.known && offset.minutes != 0)
        reason += " (clock offset of this log " + std::string(offset.minutes > 0 ? "+" : "-") +
                  std::to_string(offset.minutes < 0 ? -offset.minutes : offset.minutes) + " min)";
    reason += "; same band and mode";
    return reason;
}

// `prefetch(i)` asks for the bytes of line i early: the test of a line is
// short, so without it the pass waits on memory for every line.
template <typename LineAt, typename Prefetch>
LikelyMatches MarkOver(std::string_view record, size_t count, LineAt lineAt, Prefetch prefetch,
                       const MarkOptions& options)
{
    constexpr size_t kAhead = 16;
    LikelyMatches result;
    result.offset = options.offset;
    Scorer scorer(record, options);
    if (!scorer.Readable())
        return result;
    std::vector<Candidate> found;
    Candidate c; // filled in by a row that passes
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            prefetch(i + kAhead);
        if (scorer.Score(lineAt(i), c)) {
            result.marks.push_back(LikelyMatch{int(i), c.penalty, false, {}});
            found.push_back(c);
        }
    }
    size_t best = 0;
    for (size_t k = 0; k < found.size(); ++k) {
        const auto key = [&](size_t x) { return std::pair(found[x].penalty, std::abs(found[x].minutes)); };
        if (key(k) < key(best))
            best = k;
        result.marks[k].reason = Reason(found[k], scorer.TheRecord(), options.offset);
    }
    if (!found.empty())
        result.marks[best].best = true;
    return result;
}

} // namespace

const LikelyMatch* LikelyMatches::Best() const
{
    for (const LikelyMatch& m : marks)
        if (m.best)
            return &m;
    return nullptr;
}

std::vector<bool> LikelyMatches::Flags(size_t rows) const
{
    std::vector<bool> flags(rows, false);
    for (const LikelyMatch& m : marks)
        if (size_t(m.row) < rows)
            flags[size_t(m.row)] = true;
    return flags;
}

LikelyMatches MarkLikelyMatches(std::string_view record, std::span<const std::string_view> lines,
                                const MarkOptions& options)
{
    return MarkOver(
        record, lines.size(), [&lines](size_t i) { return lines[i]; },
        [&lines](size_t i) { __builtin_prefetch(lines[i].data()); }, options);
}

LikelyMatches MarkLikelyMatches(std::string_view record, const std::vector<std::string>& lines,
                                const MarkOptions& options)
{
    return MarkOver(
        record, lines.size(), [&lines](size_t i) { return std::string_view(lines[i]); },
        [&lines](size_t i) { __builtin_prefetch(lines[i].data()); }, options);
}

LikelyMatches MarkLikelyMatches(std::string_view record, const LineSequence& lines, const MarkOptions& options)
{
    // The lines of a block lie one after the other, in the order read: the
    // processor fetches them ahead by itself. A list still holding just its
    // block's lines is read from the block, without finding each line's run.
    if (lines.IsBlockUnchanged()) {
        const platform::LineBlock& block = *lines.Block();
        return MarkOver(
            record, block.Count(), [&block](size_t i) { return block.Line(i); }, [](size_t) {}, options);
    }
    return MarkOver(
        record, lines.size(), [&lines](size_t i) { return lines[i]; }, [](size_t) {}, options);
}

LikelyMatches MarkLikelyMatches(std::string_view record, const LineListSurface& lines, const MarkOptions& options)
{
    return MarkLikelyMatches(record, lines.Lines(), options);
}

std::vector<bool> FindLikelyMatches(std::string_view record, const std::vector<std::string>& lines)
{
    return MarkLikelyMatches(record, lines).Flags(lines.size());
}

std::vector<bool> FindLikelyMatches(std::string_view record, const LineSequence& lines)
{
    return MarkLikelyMatches(record, lines).Flags(lines.size());
}

std::vector<bool> FindLikelyMatches(std::string_view record, const LineListSurface& lines)
{
    return FindLikelyMatches(record, lines.Lines());
}

std::string_view ShownRecord(const ReviewState& state)
{
    if (state.ShownLog.empty() || state.ShownLog != state.CorrLog || !IsNilRecord(state.CurrentLine))
        return {};
    return state.CurrentLine;
}

const std::vector<std::string>& CheckedLogLines::Of(const ReviewState& state)
{
    const std::string& path = state.CheckedLog.Path();
    if (path != path_) {
        path_ = path;
        lines_.clear();
        try {
            if (!path.empty())
                lines_ = platform::ReadAllLines(path);
        } catch (const std::exception&) {
            lines_.clear(); // no offset then: the marks need none
        }
    }
    return lines_;
}

LikelyMatches MarkShownLikelyMatches(const ReviewState& state, const LineSequence& shown,
                                     CheckedLogLines& checked)
{
    const std::string_view record = ShownRecord(state);
    MarkOptions options;
    if (!record.empty())
        options.offset = FindClockOffset(record, checked.Of(state), shown);
    return MarkLikelyMatches(record, shown, options);
}

} // namespace review
