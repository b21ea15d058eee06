// The one message for data that are not all there yet.
#pragma once

namespace shell {

void ShowDataIncomplete();

}  // namespace shell
