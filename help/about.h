// F5: the about window, over whatever screen is showing.
#pragma once

namespace help {

void OnKeyAbout();

}  // namespace help
