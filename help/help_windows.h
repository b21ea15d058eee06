// Context help: F1 shows a short text for the screen the user is on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace help {

void OnKeyHelpMenu();
void OnKeyHelpSource();
void OnKeyHelpLoad();
void OnKeyHelpResults();

// One help window: its place, its own title and its lines. A line with
// column -1 is centred.
struct HelpLine {
  int16_t row;
  int16_t col;
  std::string text;  // CP866
};
struct HelpWindow {
  int16_t row, col, height, width;
  std::string title;  // CP866
  std::vector<HelpLine> lines;
};

// The steps every help handler runs: F1 off, the window, a key, F1 on.
void ShowHelpWindow(const HelpWindow& window);

// The key line of both entry-form helps, with the ◄─ of Backspace.
std::string HelpKeyLine();

}  // namespace help
