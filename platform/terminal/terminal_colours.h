// How a display attribute looks on a terminal that has 16, 8 or no
// colours. Kept apart from the terminal code so that it can be checked
// without one.
#pragma once

#include <array>
#include <cstdint>

namespace platform::terminal_detail {

enum class Palette { kMonochrome, kEight, kSixteen };

// The palette for a terminal of `colours` colours and `pairs` colour pairs
// (terminfo's colors and pairs). The encoder sets
// colours by number and defines no pair, but pairs is how many foreground
// and background combinations the terminal says it can show at one time:
// a palette is used only where each of its foregrounds fits on each of the
// eight backgrounds at once.
inline Palette PaletteFor(int colours, int pairs) {
  if (colours >= 16 && pairs >= 16 * 8) return Palette::kSixteen;
  if (colours >= 8 && pairs >= 8 * 8) return Palette::kEight;
  return Palette::kMonochrome;
}

// Whether to use the terminal's colours at all. NO_COLOR set to anything
// but the empty string asks for none, whatever the terminal could show
// (https://no-color.org); the screen is then drawn as on a terminal
// without colour.
inline bool ColourWanted(const char* no_color) { return no_color == nullptr || *no_color == '\0'; }

// The text-mode palette runs black, blue, green, cyan, red, magenta, brown,
// grey; terminals number the same colours black, red, green, yellow, blue,
// magenta, cyan, white.
inline constexpr std::array<uint8_t, 8> kTerminalColourOfDos = {0, 4, 2, 6, 1, 5, 3, 7};

// A byte for each colour keeps the frames, three screens of these, small.
struct CellLook {
  uint8_t fg = 7;  // terminal colour numbers; 8-15 the bright ones
  uint8_t bg = 0;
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
    // Black on black too: every invisible cell is a blank in grey on its
    // background, which is all that can be seen of it.
    look.blank = true;
    look.bg = palette == Palette::kMonochrome ? uint8_t{0} : kTerminalColourOfDos[bg];
    return look;
  }
  look.blink = (attribute & 0x80) != 0;
  switch (palette) {
    case Palette::kSixteen:
      look.fg = static_cast<uint8_t>(kTerminalColourOfDos[fg & 7] + (fg & 8));
      look.bg = kTerminalColourOfDos[bg];
      break;
    case Palette::kEight:
      look.fg = kTerminalColourOfDos[fg & 7];
      look.bg = kTerminalColourOfDos[bg];
      look.bold = (fg & 8) != 0;
      if (fg == 8 && bg == 0) {
        // Bold black on black stays black on black where bold does not
        // brighten; dimmed grey comes closest to dark grey.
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

}  // namespace platform::terminal_detail
