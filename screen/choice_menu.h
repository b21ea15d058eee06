// A titled list in a framed window with a highlight bar. The caller fills
// the settings; the chosen item (0 after Esc) comes back in MenuChoice,
// which nobody resets, so the next menu opens on it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace screen {

struct MenuSettings {
  std::array<std::string, 11> MenuItem{};
  int16_t MenuCount = 0;
  std::string MenuTitle;
  int16_t MenuRow = 0, MenuCol = 0, MenuWidth = 0;
  int16_t MenuAttr = 0, MenuBarAttr = 0;
  int16_t MenuBorder = 0, MenuShadow = 0, MenuExplode = 0;
  int16_t MenuDefault = 0;
  int16_t MenuChoice = 0;
  int16_t MenuLine = 0;
  std::string MenuKey;
};

inline MenuSettings menu;

void ChoiceMenu();

}  // namespace screen
