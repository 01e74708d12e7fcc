#pragma once

#include "review/review_state.h"

#include <string_view>
#include <vector>

// Likely matches: the lines of a correspondent log that may be the contact a
// NIL record stands for, logged there under a busted call or found by the
// exchange. The window marks them in the log list; nothing else depends on
// them, and they change nothing the review does.
//
// A line is a likely match of a record when it is a QSO line and
//  - its moment (date YYYY-MM-DD and time HHMM) lies at most 10 minutes
//    before or after the record's, across the hour, the day, the month and
//    the year (2024-08-05 2358 and 2024-08-06 0002 are 4 minutes apart);
//  - its band equals the record's, the band taken from the frequency field:
//    a frequency in kHz inside one of the contest bands (1800-2000,
//    3500-4000, 7000-7300, 10100-10150, 14000-14350, 18068-18168,
//    21000-21450, 24890-24990, 28000-29700, and the VHF/UHF bands written
//    in kHz), or a band designator as contest logs write it ("50", "70",
//    "144", "222", "432", "902", "1.2G", "2.3G", ... "241G", "LIGHT");
//  - its mode field is the record's, letter case ignored;
//  - and its worked call is a near-call of the record's own call (equal, or
//    one letter changed, inserted, left out, or two neighbours swapped;
//    letter case ignored), or its received exchange is the exchange the
//    record's station sent (letter case ignored).
//
// Fields are taken by the log-line rules (review/log_line.h: the line less
// its first 8 characters, fields dropped and taken), on the QSO part of the
// line, the text before its review marker. A line is read only when those
// rules land on its fields, that is when its 9th character is a character of
// the frequency field or a blank after it; a line (record or row) whose
// frequency, mode, date, time or call cannot be read is never a likely
// match, and an empty exchange matches nothing.
//
// The work is one pass over the lines without allocation per line; most
// lines are told apart by their time from a few word operations (see
// review/field_walk.h). Over a 20,000-line log it costs under a tenth of
// reading and positioning that log (the vector form: some 7 to 8 per cent).
namespace review {

// One flag per entry of `lines`, in their order: true for a likely match of
// `record` (a NIL record line; its letter case does not matter). All false
// when the record's own fields cannot be read. The cheaper form: call it on
// the lines the log list holds.
std::vector<bool> FindLikelyMatches(std::string_view record, const std::vector<std::string>& lines);
std::vector<bool> FindLikelyMatches(std::string_view record, const LineSequence& lines);
// The same over the entries of a log list.
std::vector<bool> FindLikelyMatches(std::string_view record, const LineListSurface& lines);

// The record whose correspondent log the log list shows: the last record
// found (state.CurrentLine) when the log list holds that record's
// correspondent log, else the empty text (no record shown yet, or the
// correspondent log of the last record could not be read and the list still
// shows an earlier one). Meant to be called right after Start or Next NIL_:
//   marks = FindLikelyMatches(ShownRecord(state), logLines);
std::string_view ShownRecord(const ReviewState& state);

// True when `a` and `b` are at most one edit apart, letter case ignored:
// equal, one character changed, inserted or left out, or two neighbouring
// characters swapped. Two empty calls are not near (nothing to compare).
bool IsNearCall(std::string_view a, std::string_view b);

} // namespace review
