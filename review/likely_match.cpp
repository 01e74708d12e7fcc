// Likely matches of a NIL record among the lines of its correspondent log.

#include "review/likely_match.h"

#include "platform/file_system.h"
#include "platform/text_file.h"
#include "review/band_plan.h"
#include "review/cabrillo_time.h"
#include "review/entry_times.h"
#include "review/leading_fields.h"
#include "review/log_line.h"
#include "review/qso_fields.h"

#include <algorithm>
#include <cmath>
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

// Rows beyond the ten minutes are looked at up to an hour and a half: for
// the record's own call always (one contact logged late by a right clock),
// and for one likely edit of it while the clock offset is unknown.
constexpr std::int64_t kWideMinutes = 90;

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
    std::int64_t reach = kWindowMinutes; // how far from the centre rows are looked at
    bool nearMidnight = false;    // the look reaches into another day
    std::string_view ownCall, sentExchange, workedCall;
};

Record ReadRecord(std::string_view line, int offset, std::int64_t reach)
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
    r.reach = reach;
    r.nearMidnight = r.centreMinute < reach || r.centreMinute > 1439 - reach;
    r.ownCall = f.ownCall;
    r.sentExchange = f.sentExchange;
    r.workedCall = f.workedCall;
    r.readable = true;
    return r;
}

// What a row of the same band and mode near in time has against the record.
struct Candidate {
    int minutes = 0; // row's time less the record's
    int apart = 0;   // from the window's centre, the clock offset taken off
    Likeness call, exchange;
    std::string_view worked, received;
    bool settled = false; // the cross-check or the operator has settled it already
    int logged = -1;      // the folder's lines naming its call, -1 unknown
    double score = 0;
};

// --- The score -------------------------------------------------------------------

// The evidence of each kind as log-odds-like points, added. The call is the
// main evidence: a row with no likeness in its call is never marked.
double CallPoints(const Likeness& call)
{
    if (call.kind == Difference::Equal)
        return 8;
    switch (call.cost) {
    case 1: return 6;                          // one edit the mode makes likely
    case 2: return 4.5;                        // one plain edit, or two likely ones
    case 3: return 3.5;                        // a likely and a plain edit
    case 4: return 2.5;                        // two plain edits
    default: return 0;
    }
}

// The exchange as sent counts by how rare it is among the window's rows: a
// serial number that one row in thirty carries counts much, a zone that a
// third of them carry little. One that differs counts nothing: exchanges
// are busted together with calls.
double ExchangePoints(const Likeness& exchange, int rows, int alike)
{
    if (exchange.kind == Difference::Equal)
        return std::clamp(std::log2(double(rows + 1) / std::max(alike, 1)), 0.5, 5.0);
    return 0;
}

double TimePoints(int apart)
{
    const int a = std::abs(apart);
    return a <= kWindowMinutes ? -0.05 * a : -1.0 - 0.03 * double(a - kWindowMinutes);
}

constexpr double kSettledPoints = -3.5; // a row already "_OK_" is rarely the busted copy

// A call the row alone names in the folder is likely a busted one; one that
// many lines name is a station on the air.
double LoggedPoints(int logged)
{
    if (logged < 0)
        return 0;
    if (logged <= 1)
        return 2;
    if (logged <= 3)
        return 0;
    return -2;
}
constexpr double kMarkAt = 4.0;         // the least score marked
constexpr double kBestBy = 1.0;         // how far the best must lead the next
constexpr double kBestAt = 5.0;         // the least score of a best mark

class Scorer {
public:
    Scorer(std::string_view record, const MarkOptions& options)
        : options_(options),
          record_(ReadRecord(record, options.offset.known ? options.offset.minutes : 0,
                             options.oneEditRule ? kWindowMinutes : kWideMinutes))
    {
        if (options_.oneEditRule)
            record_.mode = ModeClass::Other;
        // Within one day, the times of the look as texts 'HHMM' read as
        // numbers in text order: a time outside [first, last] in that order
        // is outside the look, valid or not.
        if (record_.readable && !record_.nearMidnight) {
            firstTime_ = TimeText(record_.centreMinute - int(record_.reach));
            lastTime_ = TimeText(record_.centreMinute + int(record_.reach));
        }
    }
    bool Readable() const { return record_.readable; }
    const Record& TheRecord() const { return record_; }
    // The rows of the ten minutes either side of the centre, of the band and
    // mode, and of them those whose exchange is the record's sent one.
    int WindowRows() const { return rows_; }
    int AlikeRows() const { return alike_; }
    // The moments of the look: a row whose date and time lie outside them
    // is never a candidate, and Look passes it over without counting it.
    std::int64_t FirstMoment() const { return record_.centre - record_.reach; }
    std::int64_t LastMoment() const { return record_.centre + record_.reach; }

    // True for a row with some likeness in its call; counts the window's rows.
    [[gnu::always_inline]] bool Look(std::string_view line, Candidate& c)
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
            if (time < firstTime_ || time > lastTime_ || !InReach(lead.date, lead.time, apart))
                return false;
            // The mode of another: no need to walk the fields.
            if (!EqualsIgnoringAsciiCase(lead.mode, record_.modeText))
                return false;
        }
        FieldWalk walk(line);
        const WhenFields when = ReadWhen(walk);
        if (!lead.known && !InReach(when.date, when.time, apart))
            return false;
        const QsoPart qso(line);
        if (qso.Field(when.date).empty() || qso.Field(when.time).empty() ||
            !EqualsIgnoringAsciiCase(qso.Field(when.mode), record_.modeText))
            return false;
        const CallFields calls = ReadCalls(walk);
        c.worked = qso.Field(calls.workedCall);
        if (c.worked.empty())
            return false;
        // Beyond the ten minutes with the clock known only the record's own
        // call counts: other rows are passed over before their band is read.
        if (options_.offset.known && (apart > kWindowMinutes || apart < -kWindowMinutes) &&
            !EqualsIgnoringAsciiCase(c.worked, record_.ownCall))
            return false;
        if (Band(AlignedFrequency(qso.Text())) != record_.band)
            return false;
        c.received = qso.Field(calls.receivedExchange);
        const bool inWindow = apart <= kWindowMinutes && apart >= -kWindowMinutes;
        const bool alike = !record_.sentExchange.empty() && EqualsIgnoringAsciiCase(c.received, record_.sentExchange);
        if (inWindow) {
            ++rows_;
            alike_ += alike;
        }
        c.call = CompareTexts(c.worked, record_.ownCall, record_.mode);
        if (options_.oneEditRule) {
            if (c.call.cost > 2)
                return false;
        } else if (inWindow ? c.call.cost > 4 : c.call.cost > (options_.offset.known ? 0 : 1)) {
            // Beyond the ten minutes only the call as sent, or one likely
            // edit while the clock offset is unknown.
            return false;
        }
        c.exchange = record_.sentExchange.empty() ? Likeness{}
                     : alike                     ? Likeness{Difference::Equal, 0, 0}
                                                 : CompareTexts(c.received, record_.sentExchange, record_.mode);
        c.logged = options_.folder && c.call.kind != Difference::Equal ? options_.folder->Logged(c.worked) : -1;
        const std::string_view code = CodeOf(line);
        c.settled = !EqualsIgnoringAsciiCase(code, "????") && !EqualsIgnoringAsciiCase(code, "NIL_");
        c.apart = int(apart);
        c.minutes = int(apart + (record_.centre - record_.moment));
        return true;
    }

    double Score(const Candidate& c) const
    {
        if (options_.oneEditRule)
            return CallPoints(c.call) + TimePoints(c.apart);
        return CallPoints(c.call) + (record_.sentExchange.empty() ? 0 : ExchangePoints(c.exchange, rows_, alike_)) +
               TimePoints(c.apart) + (c.settled ? kSettledPoints : 0) + LoggedPoints(c.logged);
    }

private:
    bool InReach(std::string_view date, std::string_view time, std::int64_t& apart) const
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
        return apart <= record_.reach && apart >= -record_.reach;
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
    int rows_ = 0, alike_ = 0;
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

std::string Signed(int minutes)
{
    std::string text = minutes > 0 ? "+" : "-";
    text += std::to_string(minutes < 0 ? -minutes : minutes);
    return text;
}

std::string Reason(const Candidate& c, const Record& r, const ClockOffset& offset, int alikeRows, bool close)
{
    std::string reason = "call " + std::string(c.worked);
    if (c.call.kind == Difference::Equal)
        reason += ", the record's own call";
    else
        reason += ", " + HowFar(c.call, r.ownCall, "letter");
    if (c.exchange.kind == Difference::Equal && !r.sentExchange.empty()) {
        reason += "; exchange " + std::string(c.received) + " as sent";
        if (alikeRows > 1)
            reason += " (as on " + std::to_string(alikeRows - 1) + " other row" + (alikeRows > 2 ? "s" : "") +
                      " near in time)";
    } else if (c.exchange.cost <= 2 && !r.sentExchange.empty()) {
        reason += "; exchange " + std::string(c.received) + ", " + HowFar(c.exchange, r.sentExchange, "character");
    }
    reason += "; ";
    if (c.minutes == 0)
        reason += "same minute as the record";
    else
        reason += std::to_string(c.minutes < 0 ? -c.minutes : c.minutes) + " min " +
                  (c.minutes < 0 ? "before" : "after") + " the record";
    if (offset.known && !offset.folderReason.empty() && offset.minutes != 0)
        reason += " (" + offset.folderReason + ")";
    else if (offset.known && offset.minutes != 0)
        reason += " (clock offset of this log " + Signed(offset.minutes) + " min)";
    else if (!offset.known && std::abs(c.apart) > kWindowMinutes)
        reason += " (beyond ten minutes, the clocks unknown)";
    else if (std::abs(c.apart) > kWindowMinutes)
        reason += " (beyond ten minutes)";
    reason += "; same band and mode";
    if (c.settled)
        reason += "; already settled";
    if (c.logged == 0 || c.logged == 1)
        reason += "; no other log names " + std::string(c.worked);
    else if (c.logged > 3)
        reason += "; " + std::string(c.worked) + " named in " + std::to_string(c.logged) + " QSOs of the folder";
    if (close)
        reason += "; about as likely as another mark";
    return reason;
}

// `prefetch(i)` asks for the bytes of line i early: the test of a line is
// short, so without it the pass waits on memory for every line. With
// `times` (the lines' entry times) only the QSO lines whose time lies in
// the look, or is unread, are looked at: Look would pass over the others.
template <typename LineAt, typename Prefetch>
LikelyMatches MarkOver(std::string_view record, size_t count, LineAt lineAt, Prefetch prefetch,
                       const MarkOptions& options, const EntryTimes* times = nullptr)
{
    constexpr size_t kAhead = 16;
    LikelyMatches result;
    result.offset = options.offset;
    Scorer scorer(record, options);
    if (!scorer.Readable())
        return result;
    std::vector<std::pair<int, Candidate>> looked;
    Candidate c; // filled in by a row with some likeness in its call
    if (times) {
        // Passed over: the lines that are no QSO lines, and those whose
        // moment lies outside [first, last]; the others are read (an unread
        // time among them). The window's moments as the times hold them: an
        // empty window when none lies in the range of moments.
        const std::int64_t first = scorer.FirstMoment(), last = scorer.LastMoment();
        constexpr std::int64_t kLeast = std::int64_t(EntryTimes::kUnread) + 1;
        std::int32_t low = INT32_MAX, high = INT32_MIN;
        if (first <= last && first <= INT32_MAX && last >= kLeast) {
            low = std::int32_t(std::max(first, kLeast));
            high = std::int32_t(std::min<std::int64_t>(last, INT32_MAX));
        }
        const std::int32_t unread = EntryTimes::kUnread;
        for (size_t i = times->NextWithin(0, count, low, high, unread); i < count;
             i = times->NextWithin(i + 1, count, low, high, unread))
            if (scorer.Look(lineAt(i), c))
                looked.emplace_back(int(i), c);
    } else {
        for (size_t i = 0; i < count; ++i) {
            if (i + kAhead < count)
                prefetch(i + kAhead);
            if (scorer.Look(lineAt(i), c))
                looked.emplace_back(int(i), c);
        }
    }
    // The exchange's weight needs the whole window: the scores come after it.
    std::vector<Candidate> found;
    for (auto& [row, candidate] : looked) {
        candidate.score = scorer.Score(candidate);
        if (options.oneEditRule || candidate.score >= kMarkAt) {
            result.marks.push_back(LikelyMatch{row, int(std::lround(-candidate.score * 10)), false, {}});
            found.push_back(candidate);
        }
    }
    // The best: the highest score, then the nearest in time; given only
    // when it leads the next by a clear margin.
    size_t best = 0;
    const auto key = [&](size_t x) { return std::pair(-found[x].score, std::abs(found[x].minutes)); };
    for (size_t k = 1; k < found.size(); ++k)
        if (key(k) < key(best))
            best = k;
    bool clear = true;
    for (size_t k = 0; k < found.size(); ++k)
        if (k != best && found[best].score - found[k].score < kBestBy && !options.oneEditRule)
            clear = false;
    for (size_t k = 0; k < found.size(); ++k) {
        const bool close = !clear && found[best].score - found[k].score < kBestBy;
        result.marks[k].reason = Reason(found[k], scorer.TheRecord(), options.offset, scorer.AlikeRows(), close);
    }
    if (!found.empty() && clear && (options.oneEditRule || found[best].score >= kBestAt))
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
            record, block.Count(), [&block](size_t i) { return block.Line(i); }, [](size_t) {}, options,
            &EntryTimes::Of(block));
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

const std::vector<std::string>& CheckedLogLines::ReadFor(const ReviewState& state)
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
    if (!record.empty()) {
        options.offset = RecordClockOffset(record, checked.ReadFor(state), shown, state.SourceDir, checked.Clocks());
        if (!state.SourceDir.empty()) {
            checked.Clocks().Learn(state.SourceDir); // once a folder
            options.folder = &checked.Clocks();
        }
    }
    return MarkLikelyMatches(record, shown, options);
}

namespace {

template <typename Shown>
ClockOffset OffsetOfRecord(std::string_view record, const std::vector<std::string>& checked, const Shown& shown,
                           const std::string& folder, FolderClocks& clocks)
{
    ClockOffset offset = FindClockOffset(record, checked, shown);
    if (offset.known || folder.empty())
        return offset;
    const QsoFields r = ReadQso(record);
    if (r.ownCall.empty() || r.workedCall.empty())
        return offset;
    clocks.Learn(folder);
    ClockOffset learnt = clocks.Between(r.ownCall, r.workedCall);
    learnt.pairs = offset.pairs;
    return learnt;
}

} // namespace

ClockOffset RecordClockOffset(std::string_view record, const std::vector<std::string>& checked,
                              const std::vector<std::string>& shown, const std::string& folder,
                              FolderClocks& clocks)
{
    return OffsetOfRecord(record, checked, shown, folder, clocks);
}

ClockOffset RecordClockOffset(std::string_view record, const std::vector<std::string>& checked,
                              const LineSequence& shown, const std::string& folder, FolderClocks& clocks)
{
    return OffsetOfRecord(record, checked, shown, folder, clocks);
}

LikelyMatches MarkRecordLikelyMatches(std::string_view record, const std::vector<std::string>& checked,
                                      const std::vector<std::string>& shown, const std::string& folder,
                                      FolderClocks& clocks)
{
    MarkOptions options;
    options.offset = RecordClockOffset(record, checked, shown, folder, clocks);
    clocks.Learn(folder);
    options.folder = &clocks;
    return MarkLikelyMatches(record, shown, options);
}

} // namespace review
