// What both entry forms are built from: the form window with its table,
// the check of the typed values with its dialog (accept, change one item,
// type everything again) and the window that asks which item to change.
// Each form keeps its own steps and calls these with its own tables.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "model/circuit_data.h"

namespace entry {

// Texts are UTF-8 here, converted where they are shown.
struct FormWindow {
  int16_t row, col, height, width;
  std::string_view title;
  int16_t table_col;  // the table's lines start on window row 3
  std::span<const std::string_view> table;
};

// Opens the form window in black on light grey and writes its title and
// table.
void OpenFormWindow(const FormWindow& form);

struct ItemPrompt {
  int16_t col, width;  // the window: rows 19 to 23
  std::string_view prompt;
  int16_t cell_col;
  int16_t mode;  // of the number field
  int16_t items;  // numbers 1 to items are taken
};

// Asks for an item number into EditNumber until FNItemNumber of it lies in
// 1..items, each time in a fresh window; leaves the number in Idx.
void AskItemNumber(const ItemPrompt& ask);

struct FormCheck {
  int16_t (*complete)(const model::CircuitData&);  // sets the form's flag
  int16_t model::CircuitData::*entered;
  std::array<std::string_view, 3> items;  // the dialog's, padded as each form has them
  void (*accept)();  // what the form does on accept besides ending the dialog
  void (*change)();  // the change of one item
};

// The flag set by the form's rule; incomplete data close the form window
// and bring the message; complete data the dialog, which a change sends
// back to the check. False when the form has to be typed again.
bool CheckForm(const FormCheck& check);

// The element or branch number typed in a change dialog: the whole part of
// EditNumber + 0.1, the sum in double precision, so 2.95 gives 3 but 0.85
// gives 0.
int16_t FNItemNumber(float edit_number);

}  // namespace entry
