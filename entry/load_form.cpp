#include "entry/load_form.h"

namespace entry {

// Not built yet: the main loop has drawn the frame, and the menu returns.
void LoadForm() {}

}  // namespace entry
