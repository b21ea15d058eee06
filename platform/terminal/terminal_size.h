// The terminal's size and the screen's place on it: no more is used than a
// frame can reasonably hold, the 80 x 25 screen stands in the middle, and
// a terminal too small for it says what it needs.
#pragma once

#include <optional>
#include <vector>

#include "platform/terminal/screen_encoder.h"
#include "platform/terminal/terminal_colours.h"

namespace platform::terminal_detail {

struct TerminalSize {
  int rows = 0;
  int cols = 0;
};

// The terminal's size, within the limits; nothing when the terminal tells
// none.
std::optional<TerminalSize> SizeWithinLimits();

// The size at the start: the terminal's; where it tells none, LINES and
// COLUMNS, then the terminfo entry's, then 24 x 80.
TerminalSize StartingSize();

// Takes the terminal's size into `size` when it tells one; true when that
// changed.
bool FitToTerminal(TerminalSize& size);

// Where the screen stands on a terminal `cols` x `lines`: its top-left
// cell, from 0, or too small to show it at all.
struct ScreenPlace {
  bool too_small = false;
  int top = 0;
  int left = 0;
};
ScreenPlace PlaceScreen(int cols, int lines);

// The frame of a terminal too small for the screen: the size it needs, the
// size it has (or that the terminal tells none) and the way out, on black.
std::vector<ShownCell> SizeMessage(int cols, int lines, Palette palette);

}  // namespace platform::terminal_detail
