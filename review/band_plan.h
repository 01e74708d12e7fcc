#pragma once

#include <string_view>

// The bands of the frequency field of a QSO line.
namespace review {

// Bands by number, 0 being "no band": 1 to 16 are the amateur ranges from
// 160 m to 23 cm in kHz, in their order; a designator ('50', '144', '1.2G',
// 'LIGHT') names one of them or a band above them. Letter case ignored.
int Band(std::string_view frequency);

// The frequency field, when the field rules, which start at the 9th
// character, land on the fields of `qso`: that character must belong to the
// frequency field or to the blanks after it. Empty otherwise.
std::string_view AlignedFrequency(std::string_view qso);

} // namespace review
