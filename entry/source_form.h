// Main-menu entry 1: the EMF of the source and the line and neutral wires.
#pragma once

#include <cstdint>

namespace entry {

void SourceForm();

// The element or branch number typed in a change dialog: the whole part of
// EditNumber + 0.1, the sum in double precision, so 2.95 gives 3 but 0.85
// gives 0.
int16_t FNItemNumber(float edit_number);

}  // namespace entry
