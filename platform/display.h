// The text-mode display memory and the cursor-based output that writes into
// it. Rows 1 to 25 are what the terminal shows; the rows beyond exist and
// are written and read like the others, but are never shown.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr int kColumns = 80;
inline constexpr int kScreenRows = 25;
// The cells on screen, the first of display memory's.
inline constexpr int kShownCells = kScreenRows * kColumns;
inline constexpr int kCells = 8192;

struct DisplayMemory {
  // Character in the low byte, attribute in the high byte.
  std::array<uint16_t, kCells> cell{};

  // Cell of (row, col), both from 1; outside display memory is a misuse.
  uint16_t& at(int row, int col);
  uint16_t& at_index(long index);
  uint8_t char_at(int row, int col) { return at(row, col) & 0xFF; }
  uint8_t attr_at(int row, int col) { return at(row, col) >> 8; }
};

inline DisplayMemory video;

// The video-mode query: always colour text, 80 columns.
inline constexpr int16_t kVideoMode = 3;
inline int16_t VideoColumns() { return kColumns; }

// Cursor output: the current colour, a cursor and printing at it, all into
// the same display memory. Printing never scrolls.
struct Console {
  int16_t fg = 7;
  int16_t bg = 0;
  int16_t row = 1;
  int16_t col = 1;
  bool cursor_visible = true;

  // fg 16-31 are the blinking forms of 0-15.
  void color(int16_t foreground, int16_t background);
  uint8_t attribute() const;
  void cls();
  void locate(int16_t r, int16_t c);
  void hide_cursor() { cursor_visible = false; }
  // Writes text at the cursor and moves it on; the last cell stays put.
  void print(std::string_view text);
  // print, then a line break (without scrolling at row 25).
  void print_line(std::string_view text);
  void reset() { *this = Console{}; }
};

inline Console console;

}  // namespace platform
