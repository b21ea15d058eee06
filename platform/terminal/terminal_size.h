// The terminal's size and the screen's place on it: curses is told no more
// than it can hold, the 80 x 25 screen stands in the middle, and a terminal
// too small for it says what it needs.
#pragma once

#include <curses.h>

#include <optional>
#include <vector>

#include "platform/terminal/screen_encoder.h"
#include "platform/terminal/terminal_colours.h"

namespace platform::terminal_detail {

struct TerminalSize {
  int rows = 0;
  int cols = 0;
};

// The terminal's size as far as curses can take it; nothing when the
// terminal tells none.
std::optional<TerminalSize> SizeWithinLimits();

// newterm, starting from a size curses can hold.
SCREEN* NewTermWithinLimits();

// Tells curses the terminal's size, within what it can hold; true when
// that changed.
bool FitToTerminal();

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
