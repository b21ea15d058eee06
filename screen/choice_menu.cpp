/*
 * Runs a modal list menu: it opens a window from the settings in menu, prints the items, and moves
 * a highlight bar until Enter or Esc removes the window again. Each pass colours the bar, waits
 * for a key, gives the row its window colour back and adjusts MenuChoice. The bar changes
 * attributes only, so the item texts are printed just once.
 */
#include "screen/choice_menu.h"

#include "platform/keyboard.h"
#include "platform/keys.h"
#include "screen/video.h"
#include "screen/window_stack.h"

namespace screen {

void ChoiceMenu() {
  const int16_t height = static_cast<int16_t>(menu.MenuCount + 2);
  MakeWindow(menu.MenuRow, menu.MenuCol, height, menu.MenuWidth, menu.MenuAttr, menu.MenuBorder,
             menu.MenuShadow, menu.MenuExplode);
  TitleWindow(2, menu.MenuTitle);
  const int n = CurrentWindow();
  const int16_t right = static_cast<int16_t>(win.WinCol[n] + win.WinWidth[n]);
  for (menu.MenuLine = 1; menu.MenuLine <= menu.MenuCount; ++menu.MenuLine) {
    const int16_t row = static_cast<int16_t>(win.WinRow[n] + menu.MenuLine);
    QPRINTC(row, win.WinCol[n], right, menu.MenuItem[menu.MenuLine], win.WinAttr[n]);
  }
  // A choice left by an earlier menu is taken as it is and highlighted before any range check, so
  // the caller must see that it fits the new MenuCount.
  if (menu.MenuChoice == 0) menu.MenuChoice = menu.MenuDefault != 0 ? menu.MenuDefault : int16_t{1};
  const int16_t one = 1;
  const int16_t bar_col = static_cast<int16_t>(win.WinCol[n] + 1);
  const int16_t bar_width = static_cast<int16_t>(win.WinWidth[n] - 2);
  for (;;) {
    const int16_t bar_row = static_cast<int16_t>(win.WinRow[n] + menu.MenuChoice);
    QATTR(bar_row, bar_col, one, bar_width, menu.MenuBarAttr);
    menu.MenuKey = platform::keyboard.wait();
    // An extended key is compared by its scan code alone, so "H" moves
    // up like the Up arrow.
    if (platform::IsExtended(menu.MenuKey)) menu.MenuKey.erase(0, 1);
    QATTR(bar_row, bar_col, one, bar_width, win.WinAttr[n]);
    const auto key = static_cast<uint8_t>(menu.MenuKey.empty() ? 0 : menu.MenuKey[0]);
    switch (key) {
      case platform::scan::kUp:
      case platform::scan::kLeft:
      case '-':
      case '8':
      case '4':
        --menu.MenuChoice;
        break;
      case platform::scan::kDown:
      case platform::scan::kRight:
      case '+':
      case '2':
      case '6':
        ++menu.MenuChoice;
        break;
      case platform::kEnter:
        RemoveWindow();
        return;
      case platform::kEsc:
        menu.MenuChoice = 0;
        RemoveWindow();
        return;
      default:
        break;
    }
    // Wraps at both ends: with 5 items, down from 5 gives 6 and then 1, up from 1 gives 0 and then
    // 5. The 0 of Esc has returned before this.
    if (menu.MenuChoice > menu.MenuCount) menu.MenuChoice = 1;
    if (menu.MenuChoice < 1) menu.MenuChoice = menu.MenuCount;
  }
}

}  // namespace screen
