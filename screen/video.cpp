/*
 * Reads and writes character cells directly in display memory, each cell a 16-bit value with the
 * attribute in the high byte and the character in the low byte. The rectangle routines share
 * ForEachCell, which numbers the cells row by row, so QREST puts back exactly what QSAVE took when
 * both get the same rectangle. Printing, filling, saving and restoring first call keyboard.step().
 */
#include "screen/video.h"

#include "base/misuse.h"
#include "platform/display.h"
#include "platform/keyboard.h"

namespace screen {
namespace {

using platform::video;

// Rows and columns count from 1, the index from 0: with 80 columns, row 2, column 1 is cell 80.
long CellIndex(int row, int col) {
  return static_cast<long>(row - 1) * platform::VideoColumns() + (col - 1);
}

// Rectangle rows always advance by 80 cells, whatever the mode's width.
long RectIndex(int row, int col, int r, int c) {
  return CellIndex(row, col) + static_cast<long>(r) * 80 + c;
}

// Every cell of a rectangle, row by row, with its place in a save block.
template <typename Visit>
void ForEachCell(int row, int col, int rows, int cols, Visit visit) {
  size_t k = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) visit(video.at_index(RectIndex(row, col, r, c)), k++);
  }
}

void CheckBlock(size_t available, int rows, int cols) {
  // An empty or negative rectangle visits no cells and so needs no block. Testing the signs first
  // also keeps a negative size from turning into a huge unsigned one.
  if (rows > 0 && cols > 0 && available < static_cast<size_t>(rows) * static_cast<size_t>(cols)) {
    platform::Misuse("save block smaller than its rectangle");
  }
}

}  // namespace

int16_t CentredColumn(int16_t left, int16_t right, size_t length) {
  // Bounds 1 and 80 with 10 characters give 81 / 2 - 5 = 35. A sum above 255 wraps, so 300 counts
  // as 44.
  const int sum = (left + right) & 0xFF;
  return static_cast<int16_t>(sum / 2 - static_cast<int>(length / 2));
}

// The arguments are references read after step(), so a change made to the caller's variables
// during that call shows in the output. Text is not clipped: a long one runs on into the following
// cells.
void QPRINT(const int16_t& row, const int16_t& col, std::string_view text, const int16_t& attr) {
  platform::keyboard.step();
  const long start = CellIndex(row, col);
  const uint16_t a = static_cast<uint16_t>((attr & 0xFF) << 8);
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast to uint8_t keeps characters above 127 from sign-extending into the attribute byte.
    video.at_index(start + static_cast<long>(i)) = a | static_cast<uint8_t>(text[i]);
  }
}

void QPRINTC(const int16_t& row, const int16_t& left, const int16_t& right, std::string_view text,
             const int16_t& attr) {
  if (text.empty()) return;
  const int16_t col = CentredColumn(left, right, text.size());
  QPRINT(row, col, text, attr);
}

void QFILL(const int16_t& row, const int16_t& col, const int16_t& rows, const int16_t& cols,
           const int16_t& ch, const int16_t& attr) {
  platform::keyboard.step();
  const uint16_t filled = static_cast<uint16_t>((attr & 0xFF) << 8 | (ch & 0xFF));
  ForEachCell(row, col, rows, cols, [filled](uint16_t& cell, size_t) { cell = filled; });
}

void QATTR(const int16_t& row, const int16_t& col, const int16_t& rows, const int16_t& cols,
           const int16_t& attr) {
  platform::keyboard.step();
  ForEachCell(row, col, rows, cols, [&attr](uint16_t& cell, size_t) {
    cell = static_cast<uint16_t>((attr & 0xFF) << 8 | (cell & 0xFF));
  });
}

void QSAVE(const int16_t& row, const int16_t& col, const int16_t& rows, const int16_t& cols,
           std::span<int16_t> block) {
  platform::keyboard.step();
  CheckBlock(block.size(), rows, cols);
  // The change to int16_t and back in QREST keeps all 16 bits, even when the attribute's top bit
  // makes the stored number negative.
  ForEachCell(row, col, rows, cols,
              [block](uint16_t& cell, size_t k) { block[k] = static_cast<int16_t>(cell); });
}

void QREST(const int16_t& row, const int16_t& col, const int16_t& rows, const int16_t& cols,
           std::span<const int16_t> block) {
  platform::keyboard.step();
  CheckBlock(block.size(), rows, cols);
  ForEachCell(row, col, rows, cols,
              [block](uint16_t& cell, size_t k) { cell = static_cast<uint16_t>(block[k]); });
}

}  // namespace screen
