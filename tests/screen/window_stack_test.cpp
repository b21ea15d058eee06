/*
 * Checks the stack of windows drawn over the text screen: MakeWindow saves the cells it is about
 * to cover and draws, and RemoveWindow puts them back, last window first. CreateWindowStack comes
 * before the first window of a test. The shared win record holds the place of each window and of
 * its saved block, and some tests read it directly. The opening animation is watched through a
 * backend that stands in for the session's own, and TitleWindow is tested on the frame of the
 * current window.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "base/misuse.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "screen/video.h"
#include "screen/window_stack.h"
#include "tests/support/session.h"

namespace {

using namespace screen;
using testing_support::Attr;
using testing_support::Char;
using testing_support::Session;
using testing_support::Text;

// Every cell of the first 60 rows different, so a cell restored from the
// wrong place shows.
void FillPattern() {
  // The multiplier is odd, so the values, though they wrap at 16 bits, do not repeat within these
  // 4800 cells.
  for (int i = 0; i < 60 * 80; ++i) {
    platform::video.cell[i] = static_cast<uint16_t>((i * 37 + 11) & 0xFFFF);
  }
}

// Goes past the 25 visible rows because a window may lie below them: one at row 25 and 25 high
// reaches row 49.
std::vector<uint16_t> Rows60() {
  return {platform::video.cell.begin(), platform::video.cell.begin() + 60 * 80};
}

// Border 0 is no frame and 1-5 are the frame styles; shadow 0 is none, 1 falls to the left and 2
// to the right; explode 1 plays the opening animation.
struct WindowCase {
  int16_t row, col, height, width, border, shadow, explode;
};

TEST(WindowStack, RemovingAnyWindowRestoresEveryCell) {
  // Mixes frames, shadows on either side, a window below the visible rows, and windows too small
  // to be drawn, which must still be saved and restored.
  const WindowCase cases[] = {
      {7, 7, 13, 67, 2, 2, 1},  {5, 11, 17, 59, 1, 2, 1}, {10, 18, 6, 46, 2, 2, 0},
      {3, 10, 8, 30, 3, 1, 0},  {3, 10, 8, 30, 4, 1, 1},  {4, 4, 6, 6, 5, 0, 0},
      {25, 1, 25, 80, 0, 0, 0}, {12, 40, 2, 2, 2, 2, 0},  {12, 40, 1, 9, 1, 1, 1},
  };
  for (const auto& c : cases) {
    Session s;
    CreateWindowStack();
    FillPattern();
    const auto before = Rows60();
    MakeWindow(c.row, c.col, c.height, c.width, 0x70, c.border, c.shadow, c.explode);
    EXPECT_EQ(CurrentWindow(), 1);
    RemoveWindow();
    EXPECT_EQ(CurrentWindow(), 0);
    EXPECT_EQ(Rows60(), before) << "window at " << c.row << "," << c.col << " shadow " << c.shadow;
  }
}

TEST(WindowStack, DrawsFrameInteriorAndShadowOfEachStyle) {
  struct StyleCase {
    int16_t style;
    uint8_t tl, top, tr, left, right, bl, bottom, br;
  };
  const StyleCase cases[] = {
      {1, 218, 196, 191, 179, 179, 192, 196, 217}, {2, 201, 205, 187, 186, 186, 200, 205, 188},
      {3, 214, 196, 183, 186, 186, 211, 196, 189}, {4, 213, 205, 184, 179, 179, 212, 205, 190},
      {5, 17, 205, 187, 186, 186, 200, 205, 188},
  };
  for (const auto& c : cases) {
    Session s;
    CreateWindowStack();
    QFILL(1, 1, 25, 80, 'x', 0x1F);
    // Covers rows 5-10 and columns 10-29, so the shadow takes columns 30-31 on rows 6-11 and
    // columns 12-31 on row 11.
    MakeWindow(5, 10, 6, 20, 0x5F, c.style, 2, 0);
    EXPECT_EQ(Char(5, 10), c.tl) << c.style;
    EXPECT_EQ(Char(5, 11), c.top);
    EXPECT_EQ(Char(5, 28), c.top);
    EXPECT_EQ(Char(5, 29), c.tr);
    EXPECT_EQ(Char(6, 10), c.left);
    EXPECT_EQ(Char(9, 29), c.right);
    EXPECT_EQ(Char(10, 10), c.bl);
    EXPECT_EQ(Char(10, 11), c.bottom);
    EXPECT_EQ(Char(10, 29), c.br);
    EXPECT_EQ(Char(7, 15), ' ');
    EXPECT_EQ(Attr(7, 15), 0x5F);
    EXPECT_EQ(Attr(5, 10), 0x5F);
    EXPECT_EQ(win.FrameTL, std::string(1, static_cast<char>(c.tl)));
    // Shadow on the right: two columns from the second row down, and the
    // row below from the third column on.
    EXPECT_EQ(platform::video.at(6, 30), 0x0020);
    EXPECT_EQ(platform::video.at(10, 31), 0x0020);
    // The shadow is shifted down and sideways, so the cell beside the top row and those under the
    // first two columns keep the old picture.
    EXPECT_EQ(Char(5, 30), 'x');
    EXPECT_EQ(Char(11, 11), 'x');
    EXPECT_EQ(platform::video.at(11, 12), 0x0020);
    EXPECT_EQ(platform::video.at(11, 31), 0x0020);
    EXPECT_EQ(Char(11, 32), 'x');
  }
}

TEST(WindowStack, LeftShadowAndNoFrame) {
  Session s;
  CreateWindowStack();
  QFILL(1, 1, 25, 80, 'x', 0x1F);
  // Covers rows 5-8 and columns 10-17. The left shadow mirrors the right one: columns 8-9 on rows
  // 6-9, and row 9 up to column 15, two short of the window's right edge.
  MakeWindow(5, 10, 4, 8, 0x4E, 0, 1, 0);
  // Style 0: a plain rectangle of blanks in the window's colour.
  for (int r = 5; r <= 8; ++r)
    for (int c = 10; c <= 17; ++c) ASSERT_EQ(platform::video.at(r, c), 0x4E20);
  EXPECT_EQ(Char(5, 8), 'x');
  EXPECT_EQ(platform::video.at(6, 8), 0x0020);
  EXPECT_EQ(platform::video.at(8, 9), 0x0020);
  EXPECT_EQ(platform::video.at(9, 8), 0x0020);
  EXPECT_EQ(platform::video.at(9, 15), 0x0020);
  EXPECT_EQ(Char(9, 16), 'x');
}

TEST(WindowStack, WindowsOfTwoRowsOrColumnsShowNothingButAreSaved) {
  Session s;
  CreateWindowStack();
  QFILL(1, 1, 25, 80, 'x', 0x1F);
  MakeWindow(5, 10, 2, 20, 0x70, 2, 0, 0);
  EXPECT_EQ(Char(5, 10), 'x');
  // The entry after the top window tells where the next block will go, so it shows that 2 x 20 =
  // 40 cells were saved although nothing was drawn.
  EXPECT_EQ(win.WinSaveAt[2], 2.0f * 40 + 1);
  RemoveWindow();
  // Three by three is the smallest window with an inside, the single cell (6, 11).
  MakeWindow(5, 10, 3, 3, 0x70, 2, 0, 0);
  EXPECT_EQ(Char(5, 10), 201);
  EXPECT_EQ(Char(6, 11), ' ');
}

TEST(WindowStack, SaveBlocksArePlacedAtTwiceTheirCellsPlusOne) {
  Session s;
  CreateWindowStack();
  MakeWindow(7, 7, 13, 67, 0x70, 2, 2, 0);  // 14 x 69 saved
  MakeWindow(25, 1, 25, 80, 0x4E, 0, 0, 0);  // 25 x 80
  MakeWindow(11, 5, 12, 71, 0x30, 2, 2, 0);  // 13 x 73
  // Entry n + 1 is entry n plus twice the cells of window n plus 1. A shadow adds one row and two
  // columns to the saved block, so 13 x 67 becomes 14 x 69 = 966 cells. The entries run 0, 1933,
  // 5934, 7833.
  EXPECT_EQ(win.WinSaveAt[1], 0);
  EXPECT_EQ(win.WinSaveAt[2], 2 * 966 + 1);
  EXPECT_EQ(win.WinSaveAt[3], 2 * 966 + 1 + 2 * 2000 + 1);
  EXPECT_EQ(win.WinSaveAt[4], 2 * 966 + 1 + 2 * 2000 + 1 + 2 * 949 + 1);
  EXPECT_EQ(win.WinRow[2], 25);
  EXPECT_EQ(win.WinShadow[3], 2);
}

TEST(WindowStack, DeepestNestingOfTheProgramRestoresExactly) {
  // Load form, message bar, help over it, about over the help: more than
  // the 8,001 elements of the original buffer.
  Session s;
  CreateWindowStack();
  FillPattern();
  const auto before = Rows60();
  MakeWindow(4, 6, 15, 69, 0x70, 2, 2, 1);
  const auto with_form = Rows60();
  MakeWindow(25, 1, 25, 80, 0x4E, 0, 0, 0);
  const auto with_bar = Rows60();
  MakeWindow(9, 5, 14, 71, 0x30, 2, 2, 1);
  const auto with_help = Rows60();
  MakeWindow(5, 11, 17, 59, 0x2F, 1, 2, 1);
  // The four blocks take 2273 + 4001 + 2191 + 2197 = 10662 elements, shadows included.
  EXPECT_GT(win.WinSaveAt[5], 8000);
  // Each removal is compared with the picture taken just before that window opened, so an error in
  // one block is not hidden by the next one.
  RemoveWindow();
  EXPECT_EQ(Rows60(), with_help);
  RemoveWindow();
  EXPECT_EQ(Rows60(), with_bar);
  RemoveWindow();
  EXPECT_EQ(Rows60(), with_form);
  RemoveWindow();
  EXPECT_EQ(Rows60(), before);
}

TEST(WindowStack, ThirtiethWindowFailsLoudly) {
  Session s;
  CreateWindowStack();
  // Each window saves only 9 cells, so the limit met here is the number of windows, not the room
  // for saved cells.
  for (int i = 1; i <= 29; ++i) MakeWindow(1, 1, 3, 3, 0x07, 1, 0, 0);
  EXPECT_EQ(CurrentWindow(), 29);
  EXPECT_THROW(MakeWindow(1, 1, 3, 3, 0x07, 1, 0, 0), platform::MisuseError);
  // The refused call must not have counted its window.
  EXPECT_EQ(CurrentWindow(), 29);
}

TEST(WindowStack, RemovingWithNoWindowWritesTheMessageAtTheCursor) {
  Session s;
  CreateWindowStack();
  MakeWindow(5, 5, 5, 5, 0x70, 2, 0, 0);
  RemoveWindow();
  // Foreground 7 on background 1 gives the attribute 0x17 expected below: the message takes the
  // console's colour and place, then moves the cursor to the start of the next row.
  platform::console.color(7, 1);
  platform::console.locate(3, 4);
  RemoveWindow();
  EXPECT_EQ(CurrentWindow(), 0);
  EXPECT_EQ(Text(3, 4, 19), "NO WINDOW TO REMOVE");
  EXPECT_EQ(Attr(3, 4), 0x17);
  EXPECT_EQ(platform::console.row, 4);
  EXPECT_EQ(platform::console.col, 1);
}

// The frames the opening animation draws, seen through the backend: each
// frame is presented once, after it is drawn.
class FrameRecorder : public platform::HeadlessBackend {
 public:
  void present(const platform::DisplayMemory&, const platform::Console&) override {
    // The frame just drawn is the box of the top-left corner character
    // nearest the window's centre; find its bounds from the frame cells.
    frames.push_back(CurrentBox());
  }
  // Adds up the time asked for instead of sleeping, so the animation runs at once and its length
  // can be checked exactly.
  void pace(std::chrono::microseconds d) override { paced += d; }
  // Finds the smallest rectangle holding all cells of colour 0x70 on the visible screen. The
  // window must therefore use that colour and nothing else may. Earlier frames lie inside later
  // ones, so the rectangle is the newest frame. With no such cell the result is {99, 99, -98,
  // -98}, which matches no expected frame.
  std::tuple<int, int, int, int> CurrentBox() const {
    int top = 99, left = 99, bottom = 0, right = 0;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        if (platform::video.attr_at(r, c) == 0x70) {
          top = std::min(top, r);
          left = std::min(left, c);
          bottom = std::max(bottom, r);
          right = std::max(right, c);
        }
    return {top, left, bottom - top + 1, right - left + 1};
  }
  std::vector<std::tuple<int, int, int, int>> frames;
  std::chrono::microseconds paced{0};
};

TEST(WindowStack, OpeningAnimationGrowsFromTheCentre) {
  using Frames = std::vector<std::tuple<int, int, int, int>>;
  // From frame to frame each edge moves out by one row or four columns until it meets the window's
  // edge. In the first case rows 12-14 and columns 36-44 grow to rows 11-15 and columns 32-48; the
  // height is full at the sixth frame, and only the width grows after that.
  const std::tuple<WindowCase, Frames> cases[] = {
      {{7, 7, 13, 67, 2, 0, 1},
       {{12, 36, 3, 9},
        {11, 32, 5, 17},
        {10, 28, 7, 25},
        {9, 24, 9, 33},
        {8, 20, 11, 41},
        {7, 16, 13, 49},
        {7, 12, 13, 57},
        {7, 8, 13, 65},
        {7, 7, 13, 67}}},
      {{19, 40, 5, 36, 2, 0, 1},
       {{20, 54, 3, 8}, {19, 50, 5, 16}, {19, 46, 5, 24}, {19, 42, 5, 32}, {19, 40, 5, 36}}},
      // The first, two-row frame draws nothing.
      {{10, 18, 6, 46, 2, 0, 1},
       {{11, 33, 4, 16}, {10, 29, 6, 24}, {10, 25, 6, 32}, {10, 21, 6, 40}, {10, 18, 6, 46}}},
  };
  for (const auto& [w, expected] : cases) {
    testing_support::Session s;
    FrameRecorder recorder;
    // Has to be in place before MakeWindow, which plays the whole animation before it returns.
    platform::SetBackend(&recorder);
    CreateWindowStack();
    MakeWindow(w.row, w.col, w.height, w.width, 0x70, w.border, w.shadow, w.explode);
    EXPECT_EQ(recorder.frames, expected) << "window at " << w.row << "," << w.col;
    long cells = 0;
    // Time is charged by the area of each frame drawn: the first frame of 3 x 9 costs 27 cells,
    // and the second window costs 24 + 80 + 120 + 160 + 180 = 564. A frame that draws nothing
    // costs nothing.
    for (const auto& f : expected) cells += std::get<2>(f) * std::get<3>(f);
    EXPECT_EQ(recorder.paced.count(), cells * platform::kMicrosecondsPerCell);
    // The recorder is destroyed before the session, so the backend must be switched back while
    // both still exist.
    platform::SetBackend(&s.keys());
  }
}

TEST(WindowStack, SourceFormWindowOpensInAboutAQuarterSecond) {
  testing_support::Session s;
  FrameRecorder recorder;
  platform::SetBackend(&recorder);
  CreateWindowStack();
  MakeWindow(7, 7, 13, 67, 0x70, 2, 2, 1);
  // The frames of a window this size cover 4129 cells, leaving the shadow aside. A cost near 60
  // microseconds a cell falls between the bounds: 4129 * 60 = 247740.
  EXPECT_GT(recorder.paced.count(), 200000);
  EXPECT_LT(recorder.paced.count(), 300000);
  platform::SetBackend(&s.keys());
}

struct TitleCase {
  int16_t position;
  int row, first_col;
};

// Positions 1-3 are left, centre and right on the top frame, 4-6 the same on the bottom one. The
// side titles leave one frame character next to the corner: 5 + 2 = 7 on the left, and columns
// 66-72 before the corner at 74 on the right. The centre is 79 / 2 - 7 / 2 = 39 - 3 = 36.
TEST(TitleWindow, PlacesTitlesAtTheSixPositions) {
  // Window at row 3, column 5, 10 high and 70 wide; a 7-character title.
  const TitleCase cases[] = {{1, 3, 7},  {2, 3, 36},  {3, 3, 66},
                             {4, 12, 7}, {5, 12, 36}, {6, 12, 66}};
  for (const auto& c : cases) {
    Session s;
    CreateWindowStack();
    MakeWindow(3, 5, 10, 70, 0x30, 2, 0, 0);
    TitleWindow(c.position, " <Esc> ");
    EXPECT_EQ(Text(c.row, c.first_col, 7), " <Esc> ") << c.position;
    // The double line of style 2 must go on right up to the title on both sides.
    EXPECT_EQ(Char(c.row, c.first_col - 1), 205) << c.position;
    EXPECT_EQ(Char(c.row, c.first_col + 7), 205) << c.position;
    EXPECT_EQ(Attr(c.row, c.first_col), 0x30);
  }
  Session s;
  CreateWindowStack();
  MakeWindow(3, 5, 10, 70, 0x30, 2, 0, 0);
  const auto before = testing_support::Snapshot();
  // Positions just outside 1-6 are ignored without an error.
  TitleWindow(7, "nothing");
  TitleWindow(0, "nothing");
  EXPECT_EQ(testing_support::Snapshot(), before);
}

}  // namespace
