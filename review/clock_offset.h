#pragma once

#include "review/line_sequence.h"

#include <span>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace review {

// The correspondent's clock against the checked log's, in minutes, from the
// two stations' other QSOs with each other (same band and mode): the
// difference most of them agree on within two minutes, then the median of
// the differences to their counterparts nearest in time to it. Known when
// at least two agree.
struct ClockOffset {
    bool known = false;
    int minutes = 0;
    int pairs = 0; // the checked log's other QSOs with the correspondent
    // Set when the offset comes from the folder's clocks, not from the
    // pair: what it rests on, in words ("clock of q2bb.cbr +21 min, from
    // 143 QSOs with 37 logs").
    std::string folderReason;
};
// `record`: the NIL record (its own and worked call name the pair);
// `checked`: the lines of the log holding it; `shown`: the correspondent's.
ClockOffset FindClockOffset(std::string_view record, std::span<const std::string_view> checked,
                            std::span<const std::string_view> shown);
ClockOffset FindClockOffset(std::string_view record, const std::vector<std::string>& checked,
                            const std::vector<std::string>& shown);
ClockOffset FindClockOffset(std::string_view record, const std::vector<std::string>& checked,
                            const LineSequence& shown);

// Each log's clock against the whole folder, from the QSOs the cross-check
// matched: a line coded "_OK_" in one log and its counterpart coded "_OK_"
// in the log it names (same pair of calls, band and mode). A log's clock is
// the median of the differences to its counterparts that agree with it
// within two minutes (the other log's own clock taken off), known when at
// least three QSOs with two logs or more agree. Learnt in one pass over the
// folder's files, then kept.
struct LogClock {
    bool known = false;
    int minutes = 0;  // ahead of the folder's time
    int qsos = 0;     // the agreeing QSOs it rests on
    int logs = 0;     // with so many other logs
    std::string file; // the log's file name
};

class FolderClocks {
public:
    // Reads the logs of `folder` unless its clocks are known already; files
    // that cannot be read count as holding no QSO. Each log is read a piece
    // of at most `pieceSize` bytes at a time: never held whole beside the
    // log the window shows, which may be as big.
    static constexpr size_t kPieceSize = size_t(256) << 10;
    // The logs are read on `threads` threads at once (0: ThreadsFor the
    // folder), each into tables of its own, and joined in the order of the
    // logs: the clocks are the same whatever the count. A thread holds one
    // piece at a time.
    void Learn(const std::string& folder, size_t pieceSize = kPieceSize, unsigned threads = 0);
    // The threads Learn takes for a folder of `logs` logs: one for a few
    // logs or a single core, else as many as the cores, at most
    // kMostThreads and one a log.
    static constexpr size_t kFewLogs = 8;
    static constexpr unsigned kMostThreads = 8;
    static unsigned ThreadsFor(size_t logs);
    // The threads the last learning took.
    unsigned Threads() const { return threads_; }
    // Learns from lines given, one list a log (for tests and benchmarks).
    void LearnLines(const std::vector<std::string>& files, const std::vector<std::vector<std::string>>& logs);
    const std::string& Folder() const { return folder_; }
    // The clocks of `folder` are being learnt elsewhere (ClocksLearning)
    // and handed in when learnt: until then Learn(folder) learns nothing and
    // nothing is known of them (no log's clock; Logged says -1).
    void Await(const std::string& folder);
    bool Awaiting() const { return awaiting_; }
    // Learnt for `folder`, or awaited.
    bool Knows(const std::string& folder) const { return learnt_ && folder == folder_; }
    // The clock of `call`'s log: the file named after the call (any
    // extension), else the log whose lines give it as their own call;
    // letter case ignored. None when the folder has no such log.
    const LogClock* Of(std::string_view call) const;
    // The clock of `shownCall`'s log against `checkedCall`'s, as
    // FindClockOffset gives it; known when both are.
    ClockOffset Between(std::string_view checkedCall, std::string_view shownCall) const;
    // How many QSO lines of the folder name `call` as the worked station,
    // letter case ignored: a busted call is one that hardly anyone logged.
    // -1 before anything is learnt.
    int Logged(std::string_view call) const;

private:
    class Learner;
    class Joiner;
    struct LogPart;
    struct Calls;

    std::string folder_;
    bool learnt_ = false;
    bool awaiting_ = false;
    unsigned threads_ = 0;
    std::vector<LogClock> clocks_;
    std::vector<std::string> calls_; // each log's own call, upper case
    // The worked call of each QSO line, counted by call; set once learnt.
    std::shared_ptr<const Calls> logged_;
};

} // namespace review
