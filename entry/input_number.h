// The one field through which every number of the program is typed: a
// small marked cell inside the current window, at most four characters,
// confirmed by Enter, refused on row 25 when out of bounds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/circuit_data.h"

namespace entry {

// The field is never entered twice at once, so one working state serves
// every call.
struct EntryField {
  static constexpr int16_t EntryMaxLength = 4;
  static constexpr int16_t EntryMaxValue = model::MAX_CELL_VALUE;
  std::string EntryText;  // only "0"-"9", "." and "-"; a comma enters as "."
  int16_t EntryHasPoint = 0;
};

inline EntryField field;

// What refuses a confirmed value: above 999, or negative in mode 1.
enum class Refusal { None, TooLarge, Negative };
Refusal FNRefusal(float value, int16_t mode);

// mode 1: the value must not be negative; any other mode: any sign.
// Returns only after Enter confirmed a value that passed; value is written
// on Enter and set to 0 when a value is refused.
void InputNumber(const int16_t& row, const int16_t& col, float& value, const int16_t& mode);

// An entry text as a number, whatever the locale: a text without a digit
// reads 0.
float FNEntryValue(std::string_view text);

}  // namespace entry
