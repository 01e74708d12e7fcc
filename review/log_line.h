#pragma once

#include <array>
#include <string>
#include <string_view>

// The rules by which the program reads an annotated Cabrillo QSO line:
// text primitives, field extraction, marker and NIL tests, review codes.
// Positions count from 1. Every rule is defined for every input and never
// fails; bytes other than ASCII letters are never changed.
namespace review {

// --- Text primitives -------------------------------------------------------

// Inline: the field rules below take these steps for every line of a log.

// Removes the first n characters (all of them when the text is shorter).
inline std::string_view RemoveFirst(std::string_view text, size_t n)
{
    return text.substr(n < text.size() ? n : text.size());
}
// Position (from 1) of the first blank, 0 when there is none.
inline size_t FirstBlank(std::string_view text)
{
    // Fields are short: a plain loop finds the blank sooner than a call.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ' ')
            return i + 1;
    return 0;
}
// At most n characters from position i; empty when the text is shorter than i.
std::string_view Copy(std::string_view text, size_t i, size_t n);
// Removes characters 0x00 to 0x20 from both ends.
inline std::string_view Trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    return text.substr(begin, end - begin);
}
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);
void UpperCaseInPlace(std::string& text);

// Drop a field: remove up to and including the first blank, then trim.
inline std::string_view DropField(std::string_view text)
{
    return Trim(RemoveFirst(text, FirstBlank(text)));
}
// Take a field: keep what stands before the first blank, then trim.
inline std::string_view TakeField(std::string_view text)
{
    return Trim(text.substr(0, FirstBlank(text)));
}

// --- Field rules -----------------------------------------------------------

// The steps every field rule takes, as one forward walk over a line: the
// line less its first 8 characters (no trim), one field dropped; then each
// Next() takes a field and drops it. So the first Next() gives the mode,
// then the date, the time, the own call, the sent report and exchange, the
// worked call, the received report and exchange. Views into the line; no
// allocation.
class FieldWalk {
public:
    explicit FieldWalk(std::string_view line) : rest_(DropField(RemoveFirst(line, 8))) {}

    // Take a field, then drop it: both find the same first blank.
    std::string_view Next()
    {
        const size_t blank = FirstBlank(rest_);
        const std::string_view field = Trim(rest_.substr(0, blank));
        rest_ = Trim(RemoveFirst(rest_, blank));
        return field;
    }
    void Skip(int fields)
    {
        for (int i = 0; i < fields; ++i)
            rest_ = DropField(rest_);
    }
    // The text left after the last drop.
    std::string_view Rest() const { return rest_; }

private:
    std::string_view rest_;
};

// The worked call, lower case.
std::string ExtractWorkedCall(std::string_view line);
// The DD of the date, and the HHMM time; the line's letter case is kept.
std::string_view ExtractQsoDay(std::string_view line);
std::string_view ExtractQsoTime(std::string_view line);
// Both from one walk, for passes over whole logs.
struct QsoDayTime {
    std::string_view day, time;
};
QsoDayTime ExtractQsoDayTime(std::string_view line);
// "\" and "/" replaced by "_": the name under which a station's files lie.
std::string CallToFileName(std::string_view call);

// --- Line tests ------------------------------------------------------------

inline constexpr std::string_view kQsoPrefix = "QSO:";
inline constexpr std::string_view kMarkerFound = "### ";
inline constexpr std::string_view kMarkerWritten = "###  ";
inline constexpr std::string_view kNilTag = " NIL_";

// First four characters exactly "QSO:".
inline bool IsQsoLine(std::string_view line)
{
    return line.substr(0, 4) == kQsoPrefix;
}
// Position (from 1) of the first "### ", 0 when the line has none.
size_t MarkerPosition(std::string_view line);
// The upper-cased line holds " NIL_".
bool IsNilRecord(std::string_view line);

// --- Review codes ----------------------------------------------------------

// In the order of the code choice; index 2 ("CALL") is chosen at start.
inline constexpr std::array<std::string_view, 9> kReviewCodes = {
    "????", "_OK_", "CALL", "DUPE", "ERR_", "NIL_", "PLOG", "RPRT", "TIME",
};
inline constexpr int kDefaultCodeIndex = 2;

} // namespace review
