#pragma once

#include <string_view>

// The errors each mode makes likely in a logged call or exchange: Morse-
// similar letters and spacing in CW, sound-alike letters on phone, lost
// shifts in RTTY, and plain edits in any mode.
namespace review {

// The kinds of mode whose errors differ.
enum class ModeClass { Cw, Phone, Rtty, Other };
// CW; PH, SSB, USB, LSB, FM, AM; RY, RTTY and the digital modes; the rest.
ModeClass ClassOfMode(std::string_view mode);

// How a logged text (a call, an exchange) differs from the true one.
enum class Difference {
    Equal,
    Morse,   // Morse-similar characters (one element more, less or other)
    Spacing, // letters split or joined: the same Morse elements
    Sound,   // sound-alike letters
    Shift,   // letters printed as figures or figures as letters
    ZeroO,   // zero and the letter O swapped
    Edit,    // plain edits: changed, added, left out, neighbours swapped
    Far,
};
struct Likeness {
    Difference kind = Difference::Far;
    int edits = 0;
    int cost = 99; // in half edits: 1 for an edit the mode makes likely, 2 for a plain one
};
// Letter case ignored; no allocation. Empty texts are far from anything.
Likeness CompareTexts(std::string_view logged, std::string_view truth, ModeClass mode);

// True when `a` and `b` are at most one plain edit apart, letter case ignored.
bool IsNearCall(std::string_view a, std::string_view b);

} // namespace review
