// The frame of every full screen: the blue background, the title line on
// row 1 and the status line on row 25 that says what the screen is for.
#pragma once

namespace entry {

// mode: 0 main menu, 1 or 2 data entry, 3 results paging, 100 error;
// any other value leaves row 25 blank.
void DrawScreenFrame(const float& mode);

}  // namespace entry
