// The search for the next NIL record and the loading of its correspondent log.

#include "review/review.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "review/completion.h"
#include "review/entry_times.h"
#include "review/log_line.h"
#include "review/positioning.h"

namespace review {

std::string CorrespondentLog(platform::FolderNames& names, const std::string& folder, const std::string& call)
{
    // Answered from one listing of the folder: a station that sent no log
    // costs no scan of the folder per record.
    if (std::optional<std::string> cbr = names.FindFile(folder, call + ".cbr"))
        return *std::move(cbr);
    return names.ResolvePath(folder, call + ".log");
}

void ShowNilRecord(ReviewState& state, const ViewSurfaces& view)
{
    view.topLine->SetText(state.CurrentLine);
    state.CorrCall = CallToFileName(ExtractWorkedCall(state.CurrentLine));
    state.CorrLog = CorrespondentLog(state.LogNames, state.SourceDir, state.CorrCall);

    // A station that sent no log: the error its read would raise, without
    // the read's own search of the folder for the name.
    if (state.LogNames.Absent(state.SourceDir, state.CorrCall + ".log") &&
        state.CorrLog == platform::JoinPath(state.SourceDir, state.CorrCall + ".log"))
        throw platform::IoError(platform::kFileNotFound);

    // Read whole before the list is touched: when the log cannot be read,
    // the list keeps the log it showed.
    // One block for the whole file, its lines views into it, the entries'
    // times made in the pass that finds the lines (the positioning and
    // the marks read them).
    std::shared_ptr<const platform::LineBlock> lines = EntryTimes::ReadBlock(state.CorrLog);
    const int selected = FirstQsoAfter(*lines, ExtractQsoDay(state.CurrentLine), ExtractQsoTime(state.CurrentLine));
    view.logList->AssignBlock(lines);
    state.ShownLog = state.CorrLog;
    state.ShownCall = state.CorrCall;
    state.ShownFile.FromBlock(std::move(lines));
    view.logList->SetSelectedIndex(selected);
}

void FindNextNil(ReviewState& state, const ViewSurfaces& view)
{
    if (SeekNextNil(state, view) == SearchEnd::Record)
        ShowNilRecord(state, view);
}

SearchEnd SeekNextNil(ReviewState& state, const ViewSurfaces& view)
{
    for (;;) {
        // After completion the run is over until the next Start.
        if (state.Completed) {
            ReportCompletion(state, view);
            return SearchEnd::Returned;
        }
        if (!state.CheckedLog.IsOpen() && state.FileIndex > view.fileList->Count() - 1) {
            OpenNextLog(state, view);
            return SearchEnd::Returned;
        }

        // Reading with no log open fails here with "I/O error 104". The
        // reader passes over the lines without " NIL_" (in any letter case)
        // inside its buffer, so only the line it stops at is copied and
        // upper-cased: the lines passed over are never seen.
        bool found = false;
        while (state.CheckedLog.SkipToLineContaining(kNilTag, state.CurrentLine)) {
            if (IsNilRecord(state.CurrentLine)) {
                found = true;
                break;
            }
            if (state.CheckedLog.Eof())
                break;
        }
        UpperCaseInPlace(state.CurrentLine);

        if (found)
            return SearchEnd::Record;

        state.CheckedLog.Close();
        OpenNextLog(state, view);
        // Before the first record of a run is shown, each search stops at
        // the first log boundary it crosses.
        if (view.topLine->IsEmpty())
            return SearchEnd::Returned;
        if (view.window && !view.window->WalkGoesOn()) {
            // The last line read is no record of the walk any more.
            state.CurrentLine.clear();
            return SearchEnd::Stopped;
        }
    }
}

} // namespace review
