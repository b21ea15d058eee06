// How a display attribute looks on a terminal that has 16, 8 or no
// colours. Kept apart from the terminal code so that it can be checked
// without one.
#pragma once

#include <array>
#include <cstdint>

namespace platform::terminal_detail {

enum class Palette { kMonochrome, kEight, kSixteen };

// Whether to use the terminal's colours at all. NO_COLOR set to anything
// but the empty string asks for none, whatever the terminal could show
// (https://no-color.org); the screen is then drawn as on a terminal
// without colour.
inline bool ColourWanted(const char* no_color) { return no_color == nullptr || *no_color == '\0'; }

// The text-mode palette runs black, blue, green, cyan, red, magenta, brown,
// grey; terminals number the same colours black, red, green, yellow, blue,
// magenta, cyan, white.
inline constexpr std::array<int, 8> kTerminalColourOfDos = {0, 4, 2, 6, 1, 5, 3, 7};

struct CellLook {
  int fg = 7;  // terminal colour numbers; 8-15 the bright ones
  int bg = 0;
  bool bold = false;
  bool dim = false;
  bool blink = false;
  bool reverse = false;
  // The character cannot be seen (it has the colour of its background), so
  // a blank is drawn instead.
  bool blank = false;
  bool operator==(const CellLook&) const = default;
};

inline CellLook LookOf(uint8_t attribute, Palette palette) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  CellLook look;
  if (fg == bg) {
    // Black on black also keeps colour pair 0, which curses reserves, out
    // of use: every invisible cell is a blank in grey on its background.
    look.blank = true;
    look.bg = palette == Palette::kMonochrome ? 0 : kTerminalColourOfDos[bg];
    return look;
  }
  look.blink = (attribute & 0x80) != 0;
  switch (palette) {
    case Palette::kSixteen:
      look.fg = kTerminalColourOfDos[fg & 7] + (fg & 8);
      look.bg = kTerminalColourOfDos[bg];
      break;
    case Palette::kEight:
      look.fg = kTerminalColourOfDos[fg & 7];
      look.bg = kTerminalColourOfDos[bg];
      look.bold = (fg & 8) != 0;
      if (fg == 8 && bg == 0) {
        // Bold black on black would need pair 0; dimmed grey comes closest
        // to dark grey.
        look.fg = 7;
        look.bold = false;
        look.dim = true;
      }
      break;
    case Palette::kMonochrome:
      // Dark text on a coloured ground (the highlight bar, the title, the
      // status line) turns into reverse video; bright text stands out bold.
      look.reverse = bg == 7 || (bg != 0 && fg == 0);
      look.bold = (fg & 8) != 0;
      break;
  }
  return look;
}

// Colour pairs are numbered background * colours + foreground; pair 0
// stays unused (see LookOf).
inline int ColourPairOf(const CellLook& look, Palette palette) {
  const int colours = palette == Palette::kSixteen ? 16 : 8;
  return look.bg * colours + look.fg;
}

}  // namespace platform::terminal_detail
