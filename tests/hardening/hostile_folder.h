#pragma once

#include "platform/io_error.h"
#include "review/log_line.h"
#include "review/review.h"
#include "support/folder_tree.h"
#include "support/headless_surfaces.h"
#include "support/temp_folder.h"
#include "tools/contest_generator.h"

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// What the hardening tests share: a review run over a real folder driven
// the way the windows drive it, with every error caught as the default
// error handler catches it, and a record of a whole folder tree to tell
// which files an operation wrote, made or erased.
namespace hardening {

// The first and last lines of the small logs the tests write.
inline const std::string kHeader = "START-OF-LOG: 3.0";
inline const std::string kEnd = "END-OF-LOG:";

// An annotated QSO line of day 2007-08-`day`.
std::string Qso(std::string_view day, std::string_view time, std::string_view own, std::string_view worked,
                std::string_view code);

using testing_support::Differences;
using testing_support::Tree;
inline Tree Snapshot(const std::string& root) { return testing_support::SnapshotTree(root); }

// The engine over the headless windows. Each operation gives the text the
// default error handler would show, or "" when it ran to its end.
class Review {
public:
    explicit Review(const std::string& folder) { view.ShowFolder(folder); }

    std::string Start() { return Run(review::Start); }
    std::string NextNil() { return Run(review::NextNil); }
    // Selects log-list entry `line` and code `code`, then presses Change.
    std::string Change(int line, int code = review::kDefaultCodeIndex);
    // Presses Next NIL_ until "All files checked!" (at most `limit` times);
    // gives the number of records shown on the way.
    int RunToEnd(int limit);

    bool Completed() const;
    std::vector<std::string> LogList() const { return view.logList.lines(); }

    testing_support::HeadlessView view;
    review::ReviewState state;

private:
    std::string Run(void (*operation)(review::ReviewState&, const review::ViewSurfaces&));
};

// Names a table's cases after their labels, every byte but a letter or a
// digit turned into "_".
struct LabelName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        std::string name = info.param.label;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};

// The files a killed rewrite left: names with the temporary prefix, in
// `folder` and in its `missed` folder.
std::vector<std::string> TemporaryLeftovers(const std::string& folder);

// A contest whose Change takes long enough to be killed midway: Q1AA's
// record names Q2BB, whose log of about `logBytes` holds the match. Change
// re-marks it "CALL" and erases the missed list, whose only entry is Q2BB.
class BigChangeFolder {
public:
    explicit BigChangeFolder(size_t logBytes);

    // Puts the log and the missed list back as they were.
    void Restore() const;
    // The missed list's bytes, or "" once it is erased.
    std::string Missed() const;
    std::vector<std::string> Leftovers() const { return TemporaryLeftovers(folder.path()); }

    // How a child's Change ended.
    struct Ending {
        bool killed = false;
        int exitCode = -1;        // when it ended by itself
        double changeSeconds = 0; // from the start of Change to the child's end
    };
    // `run(delay)` runs the search and then Change in a child, killed
    // `delay` seconds after Change began or let end when `delay` is
    // negative. One Change runs to its end, then `tries` are killed at
    // moments drawn from `seed` across one and a half times its length.
    // After every kill the log holds its old or its new content byte for
    // byte, the missed list is there unchanged or erased (never erased
    // beside an old log), and the file list shows no leftover file as a log.
    void KillAtRandomMoments(const std::function<Ending(double delay)>& run, int tries, unsigned seed);

    testing_support::TempFolder folder;
    contest::RecordStep step;
    int match = 0; // the log-list entry Change re-marks
    std::string oldLog, newLog, oldMissed;
};

#if defined(_WIN32)
// The value of this process's environment variable `name`; empty when unset.
// A child started by StartThisProgram inherits the variables set before.
std::wstring EnvironmentVariable(const wchar_t* name);

// Starts this test program again, running only the disabled test `test`
// ("Suite.DISABLED_Name"); the child's process handle, which the caller
// closes, or null when it could not be started.
void* StartThisProgram(const wchar_t* test);
#endif

// Makes a symbolic link; false when the system refuses.
bool Symlink(const std::string& target, const std::string& link);

} // namespace hardening
