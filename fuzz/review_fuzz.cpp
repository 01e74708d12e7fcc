// A whole review over a folder built from the input: a few logs and missed
// lists, their names and lines chosen by the input, then Start, Next NIL_
// and Change with selections and codes chosen by the input, through the
// headless view surfaces. After every operation:
// - Start and Next NIL_ have changed no file;
// - Change has changed no file but the shown log and the missed list of the
//   call in the changed line, both inside the folder or its missed
//   subfolder, and created none;
// - the shown log holds exactly the log list, one CR LF after each line, so
//   every line the operator did not change is kept byte for byte;
// - the missed list lost exactly the entries equal to the shown log's call;
// - a loaded log list holds exactly the lines of its file.
// Errors are those the default error handler shows (I/O and list-index
// errors); anything else escapes and crashes the run.

#include "fuzz_support.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/safe_rewrite.h"
#include "review/log_line.h"
#include "review/review.h"
#include "support/headless_surfaces.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using fuzz_support::Require;
using fuzz_support::Tree;

constexpr std::array<std::string_view, 7> kCalls = {"Q1AA", "Q2BB", "q3cc", "Q4DD/P", "Q5EE\\M", "..", "Q2BB/P"};
constexpr std::array<std::string_view, 6> kExtensions = {".cbr", ".log", ".LOG", ".Cbr", ".txt", ""};
constexpr std::array<std::string_view, 5> kLineEnds = {"\r\n", "\r", "\n", "", "\x1A"};

std::string Call(FuzzedDataProvider& in)
{
    if (in.ConsumeIntegralInRange(0, 7) == 0)
        return in.ConsumeRandomLengthString(12);
    return std::string(kCalls[in.ConsumeIntegralInRange<size_t>(0, kCalls.size() - 1)]);
}

std::string Code(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return "NIL_";
    case 1: return "????";
    case 2: return std::string(review::kReviewCodes[in.ConsumeIntegralInRange<size_t>(0, 8)]);
    default: return in.ConsumeRandomLengthString(8);
    }
}

std::string Line(FuzzedDataProvider& in)
{
    if (in.ConsumeIntegralInRange(0, 4) == 0)
        return in.ConsumeRandomLengthString(48);
    char time[8];
    std::snprintf(time, sizeof time, "%04u", in.ConsumeIntegralInRange(0u, 2400u));
    const std::string day = in.ConsumeBool() ? "05" : "06";
    const std::string own = Call(in);
    const std::string worked = Call(in);
    const std::string marker = in.ConsumeBool() ? "###  " : "### ";
    return "QSO:  3510 CW 2007-08-" + day + " " + time + " " + own + " 599 001 " + worked + " 599 010 " + marker +
           Code(in);
}

std::string Lines(FuzzedDataProvider& in, bool calls)
{
    std::string bytes;
    const int count = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count; ++i) {
        bytes += calls ? Call(in) : Line(in);
        bytes += in.ConsumeIntegralInRange(0, 5) == 0 ? kLineEnds[in.ConsumeIntegralInRange<size_t>(0, 4)]
                                                     : kLineEnds[0];
    }
    return bytes;
}

// A single file name: from a call, or from the input.
std::string FileName(FuzzedDataProvider& in, std::string_view extension)
{
    std::string name;
    if (in.ConsumeIntegralInRange(0, 5) == 0) {
        name = in.ConsumeRandomLengthString(16);
        for (char& c : name)
            if (c == '/' || c == '\0')
                c = '_';
    } else {
        name = review::CallToFileName(review::LowerCase(Call(in))) + std::string(extension);
    }
    return name;
}

// Names with the rewrite's temporary prefix are left out: Start erases
// such files as leftovers of a killed write.
bool UsableName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.size() < 200 &&
           name.rfind(platform::kTemporaryPrefix, 0) != 0;
}

void BuildFolder(FuzzedDataProvider& in, const std::string& folder)
{
    const int logs = in.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < logs; ++i) {
        const std::string name = FileName(in, kExtensions[in.ConsumeIntegralInRange<size_t>(0, kExtensions.size() - 1)]);
        const std::string bytes = Lines(in, false);
        if (UsableName(name))
            fuzz_support::WriteFile(folder + "/" + name, bytes);
    }
    if (in.ConsumeIntegralInRange(0, 5) == 0)
        return; // no missed subfolder
    const std::string missed = folder + (in.ConsumeIntegralInRange(0, 5) == 0 ? "/MISSED" : "/missed");
    ::mkdir(missed.c_str(), 0755);
    const int lists = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < lists; ++i) {
        const std::string name = FileName(in, ".err");
        if (!UsableName(name))
            continue;
        if (in.ConsumeIntegralInRange(0, 9) == 0)
            ::mkdir((missed + "/" + name).c_str(), 0755); // a missed list that is a folder
        else
            fuzz_support::WriteFile(missed + "/" + name, Lines(in, true));
    }
}

// The path relative to the folder; aborts for a path outside it.
std::string Inside(const std::string& folder, const std::string& path)
{
    Require(path.size() > folder.size() + 1 && path.compare(0, folder.size() + 1, folder + "/") == 0,
            "a written path lies inside the log folder");
    return path.substr(folder.size() + 1);
}

bool IsSingleName(std::string_view name)
{
    return !name.empty() && name.find('/') == std::string_view::npos && name != "." && name != "..";
}

std::string CrLf(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes.append(line).append("\r\n");
    return bytes;
}

bool FileIn(const Tree& tree, const std::string& key, std::string& bytes)
{
    const auto it = tree.find(key);
    if (it == tree.end() || it->second.empty() || it->second[0] != 'f')
        return false;
    bytes = it->second.substr(1);
    return true;
}

// The shown log holds exactly the lines of the log list.
void CheckListMatchesFile(const review::ReviewState& state, const testing_support::HeadlessView& view)
{
    std::string bytes;
    Require(fuzz_support::ReadFile(state.ShownLog, bytes), "the shown log can be read");
    Require(fuzz_support::SplitLines(bytes) == view.logList.lines(), "the log list holds the lines of its file");
}

void Change(const std::string& folder, review::ReviewState& state, testing_support::HeadlessView& view,
            FuzzedDataProvider& in)
{
    const int count = view.logList.Count();
    view.logList.SetSelectedIndex(in.ConsumeIntegralInRange(-1, count - 1));
    view.codeChoice.SetSelectedIndex(in.ConsumeIntegralInRange(-1, 8));

    const Tree before = fuzz_support::Snapshot(folder);
    const std::vector<std::string> listBefore = view.logList.lines();
    const int k = view.logList.SelectedIndex();
    // Only the first physical line of the entry is re-marked; from its
    // first lone LF on, the entry is kept as it was.
    const std::string& selected = k >= 0 ? listBefore[size_t(k)] : std::string();
    const size_t lf = selected.find('\n');
    const std::string first = selected.substr(0, lf);
    const std::string tail = lf == std::string::npos ? std::string() : selected.substr(lf);
    const size_t marker = k >= 0 ? review::MarkerPosition(first) : 0;
    const size_t shownBefore = view.messages.shown.size();

    // What Change is allowed to write, worked out before it runs.
    std::vector<std::string> expectedList = listBefore;
    std::string logKey, missedKey;
    if (marker > 0) {
        const std::string code = view.codeChoice.EntryAt(view.codeChoice.SelectedIndex());
        expectedList[size_t(k)] = first.substr(0, marker - 1) + std::string(review::kMarkerWritten) + code + tail;
        logKey = Inside(folder, state.ShownLog);
        Require(IsSingleName(logKey), "the shown log lies in the log folder");
        const std::string call = review::ExtractWorkedCall(expectedList[size_t(k)]);
        if (call.find('\0') == std::string::npos) {
            missedKey = Inside(folder, platform::ResolvePath(review::MissedListPath(state.SourceDir, call)));
            const size_t slash = missedKey.find('/');
            Require(slash != std::string::npos && platform::EqualsIgnoringAsciiCase(missedKey.substr(0, slash), "missed") &&
                        IsSingleName(missedKey.substr(slash + 1)),
                    "the missed list lies in the missed subfolder");
        }
    }

    bool listIndexError = false;
    bool ioError = false;
    try {
        review::ChangeDescription(state, view.surfaces());
    } catch (const platform::IoError&) {
        ioError = true;
    } catch (const platform::ListIndexError&) {
        listIndexError = true;
    }
    const Tree after = fuzz_support::Snapshot(folder);

    if (k < 0) {
        Require(listIndexError && after == before && view.logList.lines() == listBefore,
                "Change with nothing selected changes nothing");
        return;
    }
    if (marker == 0) {
        Require(view.messages.shown.size() == shownBefore + 1 && after == before && view.logList.lines() == listBefore,
                "Change on a line without marker changes nothing");
        return;
    }
    // A Change that failed before the log was replaced leaves the list as it
    // was shown; one that failed later (at the missed list) keeps the line.
    Require(view.logList.lines() == expectedList || (ioError && view.logList.lines() == listBefore),
            "only the selected line of the list changes");
    Require(view.logList.SelectedIndex() == k, "the changed line stays selected");

    Tree rest = before, restAfter = after;
    for (const std::string* key : {&logKey, &missedKey}) {
        rest.erase(*key);
        restAfter.erase(*key);
    }
    Require(rest == restAfter, "Change writes no file but the shown log and the missed list");

    std::string old, now;
    const bool logBefore = FileIn(before, logKey, old);
    const bool logAfter = FileIn(after, logKey, now);
    Require(logBefore == logAfter, "the shown log is neither made nor removed");
    if (logAfter && now != old)
        Require(now == CrLf(expectedList), "the rewritten log holds the list's lines, each with CR LF");

    if (!missedKey.empty()) {
        const bool hadList = FileIn(before, missedKey, old);
        const bool hasList = FileIn(after, missedKey, now);
        auto entry = [&missedKey](const Tree& tree) {
            const auto it = tree.find(missedKey);
            return it == tree.end() ? std::string("-") : it->second;
        };
        Require(hadList || entry(before) == entry(after), "a missed list is never created");
        if (hadList && (!hasList || now != old)) {
            std::vector<std::string> kept;
            for (std::string entry : fuzz_support::SplitLines(old)) {
                review::UpperCaseInPlace(entry);
                if (!platform::EqualsIgnoringAsciiCase(entry, state.ShownCall))
                    kept.push_back(entry);
            }
            Require(hasList ? now == CrLf(kept) : kept.empty(),
                    "the missed list loses exactly the shown log's call");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string folder = fuzz_support::ScratchFolder() + "/contest";
    fuzz_support::ResetFolder(folder);
    BuildFolder(in, folder);

    testing_support::HeadlessView view;
    view.ShowFolder(folder);
    review::ReviewState state;

    for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
        const int op = in.ConsumeIntegralInRange(0, 3);
        if (op == 3) {
            Change(folder, state, view, in);
            continue;
        }
        const Tree before = fuzz_support::Snapshot(folder);
        const std::vector<std::string> listBefore = view.logList.lines();
        const std::string shownBefore = state.ShownLog;
        try {
            if (op == 0)
                review::Start(state, view.surfaces());
            else
                review::NextNil(state, view.surfaces());
        } catch (const platform::IoError&) {
        } catch (const platform::ListIndexError&) {
        }
        Require(fuzz_support::Snapshot(folder) == before, "Start and Next NIL_ write nothing");
        if (!state.ShownLog.empty() && (state.ShownLog != shownBefore || view.logList.lines() != listBefore)) {
            Inside(folder, state.ShownLog);
            CheckListMatchesFile(state, view);
        }
    }
    return 0;
}
