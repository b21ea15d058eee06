#include "entry/source_form.h"

namespace entry {

// Not built yet: the main loop has drawn the frame, and the menu returns.
void SourceForm() {}

}  // namespace entry
