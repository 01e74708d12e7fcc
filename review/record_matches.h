#pragma once

#include "platform/file_snapshot.h"
#include "platform/file_system.h"
#include "review/clock_offset.h"
#include "review/nil_records.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The best likely match of each record of a folder, as the main window
// marks the record's correspondent log when the walk shows it (the same
// clock offset, the same folder clocks, the same score). A match costs a
// read of the record's log and of its correspondent's, so the matches are
// made one record at a time, when asked for, and kept until the journal
// changes the record or its correspondent log changes on disk.
namespace review {

struct RecordMatch {
    enum class Kind : std::uint8_t {
        None,  // no row of the correspondent log is marked
        Best,  // the best mark
        Close, // marks, none of them clearly the best
    };
    Kind kind = Kind::None;
    int row = -1;     // the best mark's entry in the correspondent log
    int penalty = 0;  // as LikelyMatch gives it: lower is likelier
    std::string call; // the best mark's worked call
    double Score() const { return -penalty / 10.0; }
};

// "Q1AB 12.3" for a best mark (its call, or its row "row 64" when the row
// names no call, and its score), "close" for marks without a clear best,
// and the empty text for none.
std::string MatchText(const RecordMatch& match);

class RecordMatches {
public:
    // The match kept for record i; null when none is kept.
    const RecordMatch* Known(size_t i) const;
    // Makes record i's match and keeps it; a log that cannot be read gives
    // no mark, so nothing is raised but a lack of memory. `clocks` are the
    // folder's, learnt here when first needed (a pass over the folder's logs).
    const RecordMatch& Make(const NilRecords& records, size_t i, FolderClocks& clocks);
    // Forgets record i's match (the journal changed the record).
    void Forget(size_t i);
    // Forgets the matches over a correspondent log whose stamp is not what
    // it was when they were made (or, where there was none, that is found
    // now), and gives their records.
    std::vector<size_t> ForgetChangedLogs();
    void Clear();
    size_t KnownCount() const { return kept_.size(); }

    // Orders `rows` (records, all of them known) by match: no mark first,
    // then the close ones, then by score, the lowest first; rows equal in
    // it keep their order.
    void Sort(std::vector<std::uint32_t>& rows, bool descending) const;

private:
    struct Kept {
        RecordMatch match;
        std::uint32_t log = 0; // in logs_
    };
    struct SeenLog {
        std::string path;
        std::string folder, call; // what it was found by
        platform::FileStamp stamp;
    };
    std::uint32_t LogIndex(SeenLog seen);

    std::unordered_map<std::uint32_t, Kept> kept_;
    std::vector<SeenLog> logs_;
    std::unordered_map<std::string, std::uint32_t> logIndex_;
    platform::FolderNames names_;
    // The record's own log, read once for the records of one log in a row.
    std::string checkedPath_;
    std::vector<std::string> checked_;
};

} // namespace review
