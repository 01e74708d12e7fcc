// The best likely match of each record, made when asked for and kept.

#include "review/record_matches.h"

#include "platform/text_file.h"
#include "review/likely_match.h"
#include "review/log_line.h"
#include "review/qso_fields.h"
#include "review/review.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace review {

// Makes, keeps and drops a likely match per record, and words and sorts the kept ones. Make finds
// the correspondent log, stamps it, reads both logs and stores the result with an index into
// logs_; a record without a mark is stored too, so Known tells it from one not made yet.
// ForgetChangedLogs compares the stored stamps with the disk, erases the matches resting on
// changed logs and returns their records, which the caller can hand to Make again.
std::string MatchText(const RecordMatch& match)
{
    switch (match.kind) {
    case RecordMatch::Kind::None: return {};
    case RecordMatch::Kind::Close: return "close";
    case RecordMatch::Kind::Best: break;
    }
    // A penalty of -123 prints as 12.3, and row 63, counted from 0, as "row 64".
    char score[32];
    std::snprintf(score, sizeof score, "%.1f", match.Score());
    const std::string what = match.call.empty() ? "row " + std::to_string(match.row + 1) : match.call;
    return what + " " + score;
}

const RecordMatch* RecordMatches::Known(size_t i) const
{
    const auto kept = kept_.find(std::uint32_t(i));
    return kept == kept_.end() ? nullptr : &kept->second.match;
}

std::uint32_t RecordMatches::LogIndex(SeenLog seen)
{
    // The key is a copy of the path, so `seen` can still be moved from. Slots stay in place until
    // Clear, which keeps the index in each Kept valid.
    const auto [at, added] = logIndex_.emplace(seen.path, std::uint32_t(logs_.size()));
    if (added)
        logs_.push_back(std::move(seen));
    else
        logs_[at->second].stamp = seen.stamp;
    return at->second;
}

const RecordMatch& RecordMatches::Make(const NilRecords& records, size_t i, FolderClocks& clocks)
{
    const std::string& folder = records.Folder();
    const std::string_view text = records.Text(i);
    const std::string call = CallToFileName(ExtractWorkedCall(text));
    std::string corrLog;
    try {
        corrLog = CorrespondentLog(names_, folder, call);
    } catch (const std::exception&) {
        corrLog = platform::JoinPath(folder, call + ".log"); // looked at again as one not there
    }
    // The stamp before the read: a change made while it reads is seen at
    // the next look.
    platform::FileStamp stamp;
    try {
        stamp = platform::StampOf(corrLog);
    } catch (const std::exception&) {
        stamp = {};
    }
    Kept kept;
    // Registered even when the log is not there, so that ForgetChangedLogs can notice its arrival.
    kept.log = LogIndex(SeenLog{corrLog, folder, call, stamp});
    std::vector<std::string> shown;
    if (stamp.exists) {
        try {
            shown = platform::ReadAllLines(corrLog);
        } catch (const std::exception&) {
            shown.clear(); // a log that cannot be read has no mark
        }
    }
    if (!shown.empty()) {
        const std::string checkedPath = platform::JoinPath(folder, std::string(records.Log(i)));
        if (checkedPath != checkedPath_) {
            // Set before the read, so a log that fails is not tried again for the next record of
            // the same log.
            checkedPath_ = checkedPath;
            try {
                checked_ = platform::ReadAllLines(checkedPath);
            } catch (const std::exception&) {
                checked_.clear(); // no offset from the pair's QSOs then
            }
        }
        const LikelyMatches marks = MarkRecordLikelyMatches(text, checked_, shown, folder, clocks);
        if (const LikelyMatch* best = marks.Best()) {
            kept.match.kind = RecordMatch::Kind::Best;
            kept.match.row = best->row;
            kept.match.penalty = best->penalty;
            kept.match.call = std::string(ReadQso(shown[size_t(best->row)]).workedCall);
        } else if (!marks.marks.empty()) {
            kept.match.kind = RecordMatch::Kind::Close;
            // The call stays empty here, as the text is just "close"; the lowest penalty is kept
            // because Sort orders the close ones by it.
            const auto top =
                std::min_element(marks.marks.begin(), marks.marks.end(),
                                 [](const LikelyMatch& a, const LikelyMatch& b) { return a.penalty < b.penalty; });
            kept.match.row = top->row;
            kept.match.penalty = top->penalty;
        }
    }
    // Replaces an earlier match of the record. The reference points into the map and holds until
    // the record is forgotten, its log changes or Clear runs.
    return kept_.insert_or_assign(std::uint32_t(i), std::move(kept)).first->second.match;
}

void RecordMatches::Forget(size_t i)
{
    kept_.erase(std::uint32_t(i));
}

std::vector<size_t> RecordMatches::ForgetChangedLogs()
{
    std::vector<bool> changed(logs_.size(), false);
    bool any = false;
    for (size_t log = 0; log < logs_.size(); ++log) {
        platform::FileStamp now;
        try {
            now = platform::StampOf(logs_[log].path);
        } catch (const std::exception&) {
            now = {};
        }
        changed[log] = !(now == logs_[log].stamp);
        // A station whose log was not there may have sent it since, under
        // the name the walk prefers.
        if (!changed[log] && !now.exists) {
            try {
                changed[log] = CorrespondentLog(names_, logs_[log].folder, logs_[log].call) != logs_[log].path;
            } catch (const std::exception&) {
                changed[log] = false;
            }
        }
        any = any || changed[log];
    }
    std::vector<size_t> forgotten;
    if (!any)
        return forgotten;
    for (auto kept = kept_.begin(); kept != kept_.end();) {
        if (changed[kept->second.log]) {
            forgotten.push_back(kept->first);
            kept = kept_.erase(kept);
        } else {
            ++kept;
        }
    }
    // The map yields its records in no set order.
    std::sort(forgotten.begin(), forgotten.end());
    return forgotten;
}

void RecordMatches::Clear()
{
    kept_.clear();
    logs_.clear();
    logIndex_.clear();
    names_.Forget();
    // The path must go with the lines: left set, it would make the next Make on that log skip the
    // read and use no lines.
    checkedPath_.clear();
    checked_.clear();
}

void RecordMatches::Sort(std::vector<std::uint32_t>& rows, bool descending) const
{
    const auto key = [this](std::uint32_t record) {
        const RecordMatch* match = Known(record);
        if (!match || match->kind == RecordMatch::Kind::None)
            return std::pair(0, 0);
        // Penalties 35 and 60 of best marks give (2, -35) and (2, -60), so the likelier 35 sorts
        // later when ascending.
        return std::pair(match->kind == RecordMatch::Kind::Close ? 1 : 2, -match->penalty);
    };
    // Descending swaps the operands instead of reversing the result, so equal rows keep their
    // order both ways.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return descending ? key(b) < key(a) : key(a) < key(b); });
}

} // namespace review
