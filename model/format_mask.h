// Numbers in the fixed-width fields of the results tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace model {

// `value` in a mask such as "##.#", "####.###" or "#####.##": rounded half
// away from zero on its exact binary value, right-aligned before the point,
// "-" directly before the first digit, "0" before the point when the
// integer part is 0. A value whose integer digits and sign do not fit is
// written in full after a "%", wider than the mask. The same text in every
// locale. A non-finite value is a programming error: the solver never
// produces one.
std::string FormatMask(float value, std::string_view mask);

// `value` as a field of `width` columns shows it: a "%" text wider than
// the field is cut where the next field, written after it, would cover it.
std::string FieldText(float value, std::string_view mask, int width);

}  // namespace model
