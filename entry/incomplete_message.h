// The one message for data that are not all there yet.
#pragma once

namespace entry {

void ShowDataIncomplete();

}  // namespace entry
