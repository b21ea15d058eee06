// The check dialog both entry forms offer once their cells are filled:
// accept, change one item, or type everything again.
#pragma once

#include <string_view>

namespace entry {

// Sets the choice menu for the dialog; the forms differ only in the
// wording and padding of the three items (UTF-8 here). MenuChoice is left
// as the last menu left it.
void SetCheckMenu(std::string_view accept, std::string_view change, std::string_view repeat);

}  // namespace entry
