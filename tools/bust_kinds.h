#pragma once

#include "tools/cabrillo_log.h"

#include <cstdint>
#include <string>
#include <string_view>

// The kinds of error that make a NIL record, as the contest generator
// plants them, and the modes and exchanges of its contests.
namespace contest {

enum class BustKind {
    Morse,         // CW: one letter heard as a Morse-similar one
    Morse2,        // CW: two of them
    Spacing,       // CW: letters split or joined (KE5A as K5EA)
    Sound,         // phone: one sound-alike letter
    Sound2,        // phone: two of them
    Shift,         // RTTY: letters printed as figures from one place on, or figures as letters
    ZeroO,         // RTTY: zero and the letter O swapped
    Typo,          // any mode: one plain edit
    Typo2,         // any mode: two plain edits, the exchange right
    Exchange,      // a likely and a plain edit in the call, a likely error in the exchange
    Drift,         // one likely edit; the correspondent's clock 11 to 20 minutes off
    Hour,          // one likely edit; the correspondent's clock an hour off
    NoCounterpart, // the correspondent never logged the contact
    CallExchange,  // one edit in the call and the exchange busted too
    Clock,         // the call right, the two logs' clocks more than ten minutes apart
};
inline constexpr int kBustKinds = 15;
std::string_view BustKindName(BustKind kind);

// Which modes a contest is worked in: one, or CW and phone (and RTTY, where
// the population works it) in turn.
enum class ContestModes { Cw, Phone, Rtty, Mixed };

// What a station sends after its report: a CQ zone, an ITU zone, a serial
// number, or a state or province from some stations and the power from the
// rest.
enum class ExchangeKind { CqZone, ItuZone, Serial, StateOrPower };
std::string_view ExchangeKindName(ExchangeKind kind);

// The busts alone: `call` as an operator of the mode would bust it by
// `kind` (only the call kinds), drawn from `pick`; empty when the call has
// no character for that error.
std::string BustCall(std::string_view call, BustKind kind, uint64_t pick);

// The mode's commonest bust of a call: one likely edit (a Morse-similar
// letter on CW, a sound-alike on phone, a shift on RTTY), else one plain
// edit.
void LikelyEdit(std::string& call, Mode mode, SplitMix64& rng);

// The letter on the teleprinter's key of `figure`, ' ' for none.
char LetterOf(char figure);

} // namespace contest
