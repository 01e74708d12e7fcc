#pragma once

#include <string>

// What one Change did, step by step, for those that build on it (undo, the
// journal): filled by ChangeDescription as it goes.
namespace review {

// The file step a Change stopped at.
enum class ChangeStep {
    None,            // no file step failed
    CheckLog,        // the shown log was changed or removed since it was read
    WriteLog,        // rewriting the shown log
    ReadMissedList,  // reading the missed list
    WriteMissedList, // rewriting or erasing the missed list
};

// What became of the missed list.
enum class MissedListOutcome {
    NotReached,   // the Change stopped before it
    NotFound,     // there was no such list
    EntryRemoved, // rewritten without the shown log's call
    NoEntry,      // rewritten with no entry removed: none equal to the call
    Erased,       // its last entry removed, the file erased
    Failed,       // read, but rewriting or erasing it failed
};

struct ChangeRecord {
    int index = -1;       // the re-marked entry of the log list
    std::string oldLine;  // the entry before
    std::string newLine;  // and after
    std::string logPath;  // the log rewritten from the list
    std::string missedPath;
    bool logRewritten = false;
    MissedListOutcome missed = MissedListOutcome::NotReached;
    ChangeStep failedStep = ChangeStep::None;
    std::string error; // the failure's text, as the error handler gets it
};

// Told of a Change under its lock: Begun once the plan is known and nothing
// is written yet, Ended after the last step or the failure. Must not throw.
class ChangeObserver {
public:
    virtual ~ChangeObserver() = default;
    virtual void ChangeBegun(const ChangeRecord& record) = 0;
    virtual void ChangeEnded(const ChangeRecord& record) = 0;
};

} // namespace review
