#include "platform/display.h"

#include "base/misuse.h"
// Function-key trapping ties the display and the keyboard both ways:
// clearing and printing are safe points, so that a trapped key acts
// between two output steps, and the keyboard presents display memory while
// it waits for a key.
#include "platform/keyboard.h"

namespace platform {

uint16_t& DisplayMemory::at_index(long index) {
  if (index < 0 || index >= kCells) Misuse("display memory: cell out of range");
  return cell[static_cast<size_t>(index)];
}

uint16_t& DisplayMemory::at(int row, int col) {
  if (row < 1 || col < 1 || col > kColumns) Misuse("display memory: bad position");
  return at_index(static_cast<long>(row - 1) * kColumns + (col - 1));
}

void Console::color(int16_t foreground, int16_t background) {
  fg = foreground;
  bg = background;
}

uint8_t Console::attribute() const {
  const int blink = fg > 15 ? 0x80 : 0;
  return static_cast<uint8_t>(blink | ((bg & 7) << 4) | (fg & 15));
}

void Console::cls() {
  keyboard.step();
  const uint16_t blank = static_cast<uint16_t>(attribute() << 8 | ' ');
  for (int i = 0; i < kShownCells; ++i) video.cell[i] = blank;
  row = 1;
  col = 1;
}

void Console::locate(int16_t r, int16_t c) {
  if (r < 1 || r > kScreenRows || c < 1 || c > kColumns) Misuse("locate: off screen");
  row = r;
  col = c;
}

void Console::print(std::string_view text) {
  keyboard.step();
  const uint16_t attr = static_cast<uint16_t>(attribute() << 8);
  for (const char ch : text) {
    video.at(row, col) = attr | static_cast<uint8_t>(ch);
    if (col < kColumns) {
      ++col;
    } else if (row < kScreenRows) {
      col = 1;
      ++row;
    }
    // At row 25, column 80 the cursor stays: the screen never scrolls.
  }
}

void Console::print_line(std::string_view text) {
  print(text);
  col = 1;
  if (row < kScreenRows) ++row;
}

}  // namespace platform
