#include "review/messages.h"

#include "review/journal.h"

namespace review {

namespace {

std::string LineList(const std::vector<size_t>& lines)
{
    std::string text;
    for (const size_t line : lines) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(line);
    }
    return text;
}

} // namespace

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

} // namespace review
