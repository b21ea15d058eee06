// Main-menu entry 2: the elements of the two parallel load circuits.
#pragma once

namespace entry {

void LoadForm();

}  // namespace entry
