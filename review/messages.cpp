/*
 * Builds the sentences the operator reads about the journal and about Changes cut short. Each
 * function puts its text together from its arguments and fixed words and keeps no state, so the
 * calls need no order. Log and missed list names pass through Visible, and log lines through
 * VisibleLine, before they enter a text. Ready-made rows and error texts go in without that step.
 * The short phrases of LeftLogText are made to be set into the longer texts here.
 */
#include "review/messages.h"

#include "review/journal.h"
#include "review/log_line.h"

namespace review {

namespace {

// Joins the numbers in the order given, repeats included: 3 and 17 give "3, 17", an empty list
// gives an empty string.
std::string LineList(const std::vector<size_t>& lines)
{
    std::string text;
    for (const size_t line : lines) {
        // The text is empty only before the first number, so no comma leads or trails.
        if (!text.empty())
            text += ", ";
        text += std::to_string(line);
    }
    return text;
}

// Each item gets a line of its own. With 23 items, the first 20 are shown and then "... and 3
// more".
std::string LinesOf(const std::vector<std::string>& items)
{
    // A box of some lines, however many the journal holds.
    constexpr size_t kShown = 20;
    std::string text;
    for (size_t i = 0; i < items.size() && i < kShown; ++i)
        text += items[i] + "\n";
    if (items.size() > kShown)
        text += "... and " + std::to_string(items.size() - kShown) + " more\n";
    return text;
}

} // namespace

// Only the local view is shortened, so the caller's text stays whole: "disk full." is shown as
// "(disk full).".
std::string JournalUnwritableText(std::string_view error)
{
    // An error that is a sentence of its own ("... nothing was written.")
    // ends inside the brackets without its stop: the sentence has one.
    while (!error.empty() && error.back() == '.')
        error.remove_suffix(1);
    return "The journal " + std::string(kJournalName) + " cannot be written (" + std::string(error)
         + "). The review goes on; its decisions are not recorded.";
}

std::string JournalNotOursText()
{
    return "The file " + std::string(kJournalName)
         + " in this folder is not a journal of this program. It is left as it is; the review goes on and its "
           "decisions are not recorded.";
}

std::string JournalNotUsableText()
{
    return JournalNotAFileText() + " The review goes on; its decisions are not recorded.";
}

std::string JournalUnreadableText(std::string_view error)
{
    return "The journal " + std::string(kJournalName) + " cannot be read (" + std::string(error)
         + "). The review goes on as if it were empty.";
}

std::string JournalDamagedText(const std::vector<size_t>& lines)
{
    return "The journal " + std::string(kJournalName) + " holds rows that cannot be read, at line"
         + (lines.size() == 1 ? " " : "s ") + LineList(lines) + ". They are passed over; the file is left as it is.";
}

std::string OpenChangesNotActedOnText(const std::vector<std::string>& rows)
{
    return "The journal " + std::string(kJournalName)
         + " holds Changes cut short that name files the review does not touch. They were not acted on and stay "
           "open in the journal:\n\n"
         + LinesOf(rows);
}

std::string ManyOpenChangesText(size_t count)
{
    return std::to_string(count) + " Changes were cut short and are still open in the journal "
         + std::string(kJournalName)
         + ".\n\nFinish all of them, leave the files of all of them as they are, or answer for each one by one?";
}

std::string OpenChangesNotFinishedText(const std::vector<std::string>& rows)
{
    return std::to_string(rows.size()) + (rows.size() == 1 ? " Change" : " Changes")
         + " cut short could not be finished; the journal keeps them open:\n\n" + LinesOf(rows);
}

std::string OpenChangeQuestionText(const JournalRow& begun, std::string_view logState, std::optional<size_t> entries,
                                   std::string_view call)
{
    const std::string shownCall = UpperCase(call);
    std::string missedState;
    // The empty optional must be ruled out before the count is read. No list at all and a list
    // with 0 matching entries are different answers for the operator.
    if (!entries)
        missedState = "not found";
    else if (*entries > 0)
        missedState = "still lists " + shownCall;
    else
        missedState = "no longer lists " + shownCall;

    std::string text = "A Change was cut short: " + begun.operatorName + " on " + begun.host + ", "
                     + ShownTime(begun.time) + ".\n\n";
    text += "Record: " + Visible(begun.log) + ", line " + std::to_string(begun.line) + "\n" + VisibleLine(begun.record)
          + "\n\n";
    text += "Log " + Visible(begun.correspondent) + ", line " + std::to_string(begun.changedLine) + ": "
          + std::string(logState) + "\n";
    text += VisibleLine(begun.after) + "\n\n";
    text += "Missed list " + Visible(begun.missed) + ": " + missedState + "\n\n";
    text += "Finish the Change (Yes) or leave the files as they are (No)?";
    return text;
}

std::string Visible(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : name) {
        // Where char is signed, a byte from 0x80 up would be negative and pass for a control byte.
        // As unsigned, it is kept as it is, so UTF-8 names stay readable.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            // High half first, always two digits: byte 0x0A gives kHex[0] and kHex[10], shown as
            // \x0A.
            shown += kHex[byte >> 4];
            shown += kHex[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string VisibleLine(std::string_view line)
{
    std::string shown;
    for (const char c : line) {
        // Tabs and other control bytes stay as they are, unlike in Visible.
        if (c == '\0')
            shown += "\\x00";
        else
            shown += c;
    }
    return shown;
}

// Gives a clause without a final stop, so that it can follow a prefix such as "line N: ".
std::string FinishRefusalText(FinishRefusal why, std::string_view log, std::string_view missed)
{
    const std::string logName = "the log \"" + Visible(log) + "\"";
    const std::string missedListName = "the missed list \"" + Visible(missed) + "\"";
    switch (why) {
    case FinishRefusal::LogIsJournal:
        return logName + " is the journal";
    case FinishRefusal::NotALog:
        return logName + " is not a log of this folder";
    case FinishRefusal::NotAMissedList:
        return missedListName + " is not a missed list of this folder (missed/<name>.err)";
    case FinishRefusal::MissedListIsJournal:
        return missedListName + " is the journal";
    }
    // Reached only by a value outside the enumerators. A new enumerator needs its own case, or its
    // reason comes out empty.
    return {};
}

// `line` is used only for NoSuchLine and `error` only for Unreadable; the other states ignore
// both.
std::string LeftLogText(LeftLog state, size_t line, std::string_view error)
{
    switch (state) {
    case LeftLog::NotFound:
        return "not found";
    case LeftLog::NoSuchLine:
        return "has no line " + std::to_string(line);
    case LeftLog::Remarked:
        return "re-marked";
    case LeftLog::NotRemarked:
        return "not re-marked";
    case LeftLog::ChangedSince:
        return "changed since the Change began";
    case LeftLog::Unreadable:
        return "cannot be read (" + std::string(error) + ")";
    }
    return {};
}

std::string LogNotFinishedText(std::string_view log, std::string_view state)
{
    return "the log " + Visible(log) + " " + std::string(state);
}

} // namespace review
