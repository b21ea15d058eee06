// Numbers in the fixed-width fields of the results tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace results {

// `value` in a mask such as "##.#", "####.###" or "#####.##": rounded half
// away from zero on its exact binary value, right-aligned before the point,
// "-" directly before the first digit, "0" before the point when the
// integer part is 0. A value whose integer digits and sign do not fit is
// written in full after a "%", wider than the mask. The same text in every
// locale. A non-finite value is a programming error: the solver never
// produces one.
std::string FormatMask(float value, std::string_view mask);

// The places of a results row: the load factor, then the four value fields
// in the order they are written (voltage, its angle, current, its angle).
// A field reaches to the next one or to the end of its inset cell, and a
// page writes each field whole, so nothing of another page stays behind.
struct ValueField {
  int16_t col;
  int16_t width;
};
inline constexpr int16_t kLoadFactorCol = 11;
inline constexpr std::array<ValueField, 4> kValueFields = {{{23, 12}, {35, 10}, {49, 13}, {62, 9}}};

// `value` as its field shows it: a "%" text wider than the field is cut
// where the next field, written after it, would cover it.
std::string FieldText(float value, std::string_view mask, const ValueField& field);

}  // namespace results
