/*
 * Loads the shared screen::menu with three CP866 items and the dialog's fixed look. It draws
 * nothing, so the menu must be run afterwards. Items start at index 1, and MenuCount must match
 * them.
 */
#include "entry/check_menu.h"

#include "platform/cp866.h"
#include "screen/choice_menu.h"
#include "screen/window_text.h"

namespace entry {

void SetCheckMenu(std::string_view accept, std::string_view change, std::string_view repeat) {
  using platform::Cp866;
  using screen::menu;
  menu.MenuItem[1] = Cp866(accept);
  menu.MenuItem[2] = Cp866(change);
  menu.MenuItem[3] = Cp866(repeat);
  menu.MenuCount = 3;
  menu.MenuTitle = Cp866("═╡ Проверка ╞");
  menu.MenuRow = 19;
  menu.MenuCol = 44;
  menu.MenuWidth = 26;
  menu.MenuAttr = screen::FNColorAttr(14, 5);
  menu.MenuBarAttr = screen::FNColorAttr(0, 7);
  menu.MenuBorder = 2;
  menu.MenuShadow = 2;
  menu.MenuExplode = 0;
  menu.MenuDefault = 1;
}

}  // namespace entry
