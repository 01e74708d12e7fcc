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

// Removes the first n characters (all of them when the text is shorter).
std::string_view RemoveFirst(std::string_view text, size_t n);
// Position (from 1) of the first blank, 0 when there is none.
size_t FirstBlank(std::string_view text);
// At most n characters from position i; empty when the text is shorter than i.
std::string_view Copy(std::string_view text, size_t i, size_t n);
// Removes characters 0x00 to 0x20 from both ends.
std::string_view Trim(std::string_view text);
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);
void UpperCaseInPlace(std::string& text);

// Drop a field: remove up to and including the first blank, then trim.
std::string_view DropField(std::string_view text);
// Take a field: keep what stands before the first blank, then trim.
std::string_view TakeField(std::string_view text);

// --- Field rules -----------------------------------------------------------

// The worked call, lower case.
std::string ExtractWorkedCall(std::string_view line);
// The DD of the date, and the HHMM time; the line's letter case is kept.
std::string_view ExtractQsoDay(std::string_view line);
std::string_view ExtractQsoTime(std::string_view line);
// "\" and "/" replaced by "_": the name under which a station's files lie.
std::string CallToFileName(std::string_view call);

// --- Line tests ------------------------------------------------------------

inline constexpr std::string_view kQsoPrefix = "QSO:";
inline constexpr std::string_view kMarkerFound = "### ";
inline constexpr std::string_view kMarkerWritten = "###  ";
inline constexpr std::string_view kNilTag = " NIL_";

// First four characters exactly "QSO:".
bool IsQsoLine(std::string_view line);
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
