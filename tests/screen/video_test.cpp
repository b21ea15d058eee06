/*
 * Checks the routines that write, recolour, save and restore character cells directly in
 * platform::video. Rows and columns count from 1, rectangles are given as row, column, height and
 * width, and a cell holds its character in the low byte and its colour in the high byte.
 */
#include <gtest/gtest.h>

#include "base/misuse.h"
#include "platform/display.h"
#include "screen/video.h"
#include "tests/support/session.h"

namespace {

using namespace screen;
using testing_support::Attr;
using testing_support::Char;
using testing_support::Session;
using testing_support::Text;

struct CentreCase {
  int16_t left, right;
  int length;
  int first_col;
};

// The start is (left + right) mod 256, halved, less half the length, both halves rounded down. For
// 5, 74 and 23 characters that is 39 - 11 = 28; in the wrapped case 44 / 2 - 2 = 20.
TEST(QPRINTC, CentresByTheEightBitRule) {
  const CentreCase cases[] = {
      {1, 80, 10, 35},
      {1, 81, 10, 36},
      {5, 74, 23, 28},
      {1, 80, 9, 36},
      // The sum wraps at 256: 200 + 100 = 300 -> 44.
      {200, 100, 4, 20},
  };
  for (const auto& c : cases) {
    Session s;
    const std::string text(static_cast<size_t>(c.length), 'x');
    QPRINTC(3, c.left, c.right, text, 0x1F);
    // A cell still at 0 has not been written since the session began, so nothing spilled to the
    // left of the text.
    EXPECT_EQ(Char(3, c.first_col - 1), 0) << c.left << "," << c.right;
    EXPECT_EQ(Char(3, c.first_col), 'x') << c.left << "," << c.right;
    EXPECT_EQ(Char(3, c.first_col + c.length - 1), 'x');
    EXPECT_EQ(Char(3, c.first_col + c.length), 0);
  }
}

TEST(QPRINT, WritesAlongTheRowAndOnIntoTheNext) {
  Session s;
  QPRINT(2, 78, "abcde", 0x4E);
  EXPECT_EQ(Text(2, 78, 3), "abc");
  EXPECT_EQ(Text(3, 1, 2), "de");
  EXPECT_EQ(Attr(3, 2), 0x4E);
  EXPECT_EQ(Char(3, 3), 0);
}

TEST(QPRINT, EmptyTextChangesNothing) {
  Session s;
  QFILL(1, 1, 25, 80, 'z', 0x17);
  const auto before = testing_support::Snapshot();
  QPRINT(5, 5, "", 0x70);
  QPRINTC(5, 1, 80, "", 0x70);
  EXPECT_EQ(testing_support::Snapshot(), before);
}

TEST(QFILLAndQATTR, FillAndRecolourRectangles) {
  Session s;
  QFILL(1, 1, 25, 80, 'a', 0x1F);
  QFILL(3, 4, 2, 3, 32, 0);
  for (int r = 3; r <= 4; ++r)
    for (int c = 4; c <= 6; ++c) EXPECT_EQ(platform::video.at(r, c), 0x0020);
  EXPECT_EQ(Char(3, 7), 'a');
  EXPECT_EQ(Char(5, 4), 'a');
  QPRINT(10, 10, "hello", 0x1F);
  // Covers columns 9-16, wider than the word on 10-14, and must change colours without touching
  // characters.
  QATTR(10, 9, 1, 8, 0x70);
  EXPECT_EQ(Text(10, 10, 5), "hello");
  for (int c = 9; c <= 16; ++c) EXPECT_EQ(Attr(10, c), 0x70);
  EXPECT_EQ(Attr(10, 17), 0x1F);
  // No rows or no columns: nothing written.
  QFILL(1, 1, 0, 80, 'q', 0);
  QFILL(1, 1, 5, 0, 'q', 0);
  EXPECT_EQ(Char(1, 1), 'a');
}

TEST(QSAVEAndQREST, GiveBackEveryCellIncludingRowsBelowTheScreen) {
  Session s;
  // The multiplier is odd, so no two of these 4800 cells hold the same 16-bit value and a
  // misplaced cell shows.
  for (int i = 0; i < 60 * 80; ++i) platform::video.cell[i] = static_cast<uint16_t>(i * 7919);
  const auto before =
      std::vector<uint16_t>(platform::video.cell.begin(), platform::video.cell.begin() + 60 * 80);
  // Room for exactly 1200 cells behind two spare elements, which shows that a block may start
  // inside a larger buffer.
  std::vector<int16_t> buf(2 + 30 * 40);
  QSAVE(20, 10, 30, 40, std::span<int16_t>(buf).subspan(2));
  QFILL(20, 10, 30, 40, 'X', 0x4E);
  EXPECT_EQ(Char(49, 49), 'X');
  QREST(20, 10, 30, 40, std::span<const int16_t>(buf).subspan(2));
  EXPECT_EQ(
      std::vector<uint16_t>(platform::video.cell.begin(), platform::video.cell.begin() + 60 * 80),
      before);
  // The block is stored row after row, character low, attribute high.
  EXPECT_EQ(static_cast<uint16_t>(buf[2]), before[19 * 80 + 9]);
  EXPECT_EQ(static_cast<uint16_t>(buf[2 + 40]), before[20 * 80 + 9]);
}

TEST(DirectVideo, WritesOutsideDisplayMemoryFailLoudly) {
  Session s;
  EXPECT_THROW(QPRINT(103, 1, std::string(80, 'x'), 7), platform::MisuseError);
  EXPECT_THROW(QFILL(0, 1, 1, 1, 'x', 7), platform::MisuseError);
  // Three elements for a block of 2 x 2 = 4 cells.
  std::vector<int16_t> small(3);
  EXPECT_THROW(QSAVE(1, 1, 2, 2, small), platform::MisuseError);
}

}  // namespace
