/*
 * Keeps a stack of text windows over the screen. MakeWindow saves the cells that the window and
 * its shadow will cover, records the window in win and then draws it; RemoveWindow puts those
 * cells back and drops the top entry. Each save block holds the screen as it was when its window
 * opened, so windows must be removed in reverse order of opening. Changes to the stack and the
 * drawing that belongs to them are held under Keyboard::Atomic, with separate step() calls between
 * those sections.
 */
#include "screen/window_stack.h"

#include <algorithm>

#include "base/misuse.h"
#include "platform/backend.h"
#include "platform/cp866.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/video.h"

namespace screen {
namespace {

// There is no row here because a shadow never reaches above the window: the saved area starts at
// the window's own row.
struct SavedRect {
  int16_t col, height, width;
};

// The window's rectangle widened by its shadow. A window at column 10, 5 high and 20 wide, needs
// column 8, 6 by 22 with shadow 1, and column 10, 6 by 22 with shadow 2. Saving and restoring both
// get their rectangle here, which keeps the two in step.
SavedRect SavedRectangle(int16_t col, int16_t height, int16_t width, int16_t shadow) {
  if (shadow == 1)
    return {static_cast<int16_t>(col - 2), static_cast<int16_t>(height + 1),
            static_cast<int16_t>(width + 2)};
  if (shadow == 2) return {col, static_cast<int16_t>(height + 1), static_cast<int16_t>(width + 2)};
  return {col, height, width};
}

// The span points into WinSaveBuf and is invalid once that vector grows, so it is taken fresh for
// each save or restore.
std::span<int16_t> SaveBlock(int n, int16_t cells) {
  const auto at = static_cast<size_t>(win.WinSaveAt[n]);
  return std::span<int16_t>(win.WinSaveBuf).subspan(at, static_cast<size_t>(cells < 0 ? 0 : cells));
}

struct BorderChars {
  uint8_t tl, top, tr, left, right, bl, bottom, br;
};

// Style n uses row n - 1. The rows are filled in by position, so their order must follow the
// members of BorderChars.
constexpr BorderChars kBorders[5] = {
    {218, 196, 191, 179, 179, 192, 196, 217}, {201, 205, 187, 186, 186, 200, 205, 188},
    {214, 196, 183, 186, 186, 211, 196, 189}, {213, 205, 184, 179, 179, 212, 205, 190},
    {17, 205, 187, 186, 186, 200, 205, 188},
};

// The shadow is a strip two columns wide beside the window, starting one row down, and one row
// below it shifted by two columns. At row 3 with height 5 the strip covers rows 4 to 7 and the
// lower part row 8. It must stay inside what SavedRectangle adds, or RemoveWindow would leave
// black cells behind. Values other than 1 and 2 cast none.
void CastShadow(int16_t row, int16_t col, int16_t height, int16_t width, int16_t shadow) {
  const int16_t two = 2, one = 1, blank = 32, black = 0;
  const int16_t side_rows = static_cast<int16_t>(height - 1);
  const int16_t below = static_cast<int16_t>(row + height);
  const int16_t below_row = static_cast<int16_t>(row + 1);
  if (shadow == 1) {
    const int16_t c = static_cast<int16_t>(col - 2);
    QFILL(below_row, c, side_rows, two, blank, black);
    QFILL(below, c, one, width, blank, black);
  } else if (shadow == 2) {
    const int16_t side = static_cast<int16_t>(col + width);
    const int16_t under = static_cast<int16_t>(col + 2);
    QFILL(below_row, side, side_rows, two, blank, black);
    QFILL(below, under, one, width, blank, black);
  }
}

}  // namespace

void CreateWindowStack() {
  // Forgets all open windows without restoring what lies beneath them. The buffer gets one element
  // more than WinSaveTop so that this index itself is valid.
  win = WindowStack{};
  win.WinSaveBuf.assign(static_cast<size_t>(win.WinSaveTop) + 1, 0);
}

void DrawBorder(const int16_t& row, const int16_t& col, const int16_t& height, const int16_t& width,
                const int16_t& attr, const int16_t& style) {
  // A frame this small has no interior, so nothing is drawn; the first steps of GrowFrame can fall
  // under this limit.
  if (height <= 2 || width <= 2) return;
  const int16_t one = 1, blank = 32;
  // Any other style gives a plain filled rectangle without a frame.
  if (style >= 1 && style <= 5) {
    const BorderChars& b = kBorders[style - 1];
    auto s = [](uint8_t c) { return std::string(1, static_cast<char>(c)); };
    win.FrameTL = s(b.tl);
    win.FrameTop = s(b.top);
    win.FrameTR = s(b.tr);
    win.FrameLeft = s(b.left);
    win.FrameRight = s(b.right);
    win.FrameBL = s(b.bl);
    win.FrameBottom = s(b.bottom);
    win.FrameBR = s(b.br);
    const int16_t inner_w = static_cast<int16_t>(width - 2);
    const int16_t inner_h = static_cast<int16_t>(height - 2);
    const int16_t c1 = static_cast<int16_t>(col + 1);
    const int16_t cr = static_cast<int16_t>(col + width - 1);
    const int16_t r1 = static_cast<int16_t>(row + 1);
    const int16_t rb = static_cast<int16_t>(row + height - 1);
    QPRINT(row, col, win.FrameTL, attr);
    QFILL(row, c1, one, inner_w, b.top, attr);
    QPRINT(row, cr, win.FrameTR, attr);
    QFILL(r1, col, inner_h, one, b.left, attr);
    QFILL(r1, cr, inner_h, one, b.right, attr);
    QPRINT(rb, col, win.FrameBL, attr);
    QFILL(rb, c1, one, inner_w, b.bottom, attr);
    QPRINT(rb, cr, win.FrameBR, attr);
    QFILL(r1, c1, inner_h, inner_w, blank, attr);
  } else {
    QFILL(row, col, height, width, blank, attr);
  }
}

namespace {

// A new entry on the stack, and what lies beneath the window and its
// shadow saved into its block.
void PushWindow(int16_t row, int16_t col, int16_t height, int16_t width, int16_t attr,
                int16_t shadow) {
  platform::Keyboard::Atomic atomic(platform::keyboard);
  const SavedRect saved = SavedRectangle(col, height, width, shadow);
  const auto cells = static_cast<int16_t>(saved.height * saved.width);
  const int n = CurrentWindow() + 1;
  // The start of the next block is stored in entry n + 1, so that entry has to exist too: with
  // WinMax 10 the highest window is 9.
  if (n + 1 > win.WinMax) platform::Misuse("MakeWindow: window stack full");
  // Blocks are spaced by twice the cell count plus one, although SaveBlock uses only the first
  // `cells` elements. A 5 by 20 window without shadow, starting at 0, puts the next block at 201.
  const float next_at = win.WinSaveAt[n] + 2.0f * static_cast<float>(cells) + 1.0f;
  if (win.WinSaveBuf.size() < static_cast<size_t>(next_at) + 1) {
    win.WinSaveBuf.resize(static_cast<size_t>(next_at) + 1, 0);
  }
  win.WinCount = static_cast<float>(n);
  win.WinSaveAt[n + 1] = next_at;
  win.WinRow[n] = row;
  win.WinCol[n] = col;
  win.WinHeight[n] = height;
  win.WinWidth[n] = width;
  win.WinAttr[n] = attr;
  win.WinShadow[n] = shadow;
  // This has to come after the resize, which can move the buffer, and before any drawing, or the
  // window would be saved as its own background.
  QSAVE(row, saved.col, saved.height, saved.width, SaveBlock(n, cells));
  if (window_probe != nullptr) window_probe->opened(n);
}

// The opening animation: the frame grows out of the centre, a row up and
// down and `step` columns left and right each frame, each side stopping
// at its place; wide windows widen faster.
void GrowFrame(int16_t row, int16_t col, int16_t height, int16_t width, int16_t attr,
               int16_t border) {
  // bottom and right lie one past the window's last row and column, so plain differences give the
  // height and width of each frame.
  const auto bottom = static_cast<int16_t>(row + height);
  const auto right = static_cast<int16_t>(col + width);
  // A 10 by 10 window widens by 2 columns a side each frame, one 20 wide and 10 high by 3, and 4
  // is the limit.
  const auto step = static_cast<int16_t>(std::min(width / height + 1, 4));
  auto r1 = static_cast<int16_t>(row + height / 2);
  auto r2 = static_cast<int16_t>(bottom - height / 2);
  auto c1 = static_cast<int16_t>(col + width / 2);
  auto c2 = static_cast<int16_t>(right - width / 2);
  // The clamping makes each side land exactly on its target and wait there for the others, so the
  // loop ends with the frame at full size. With row 3 and height 5, r1 goes 5, 4, 3 and r2 goes 6,
  // 7, 8.
  do {
    r1 = std::max<int16_t>(row, static_cast<int16_t>(r1 - 1));
    r2 = std::min<int16_t>(bottom, static_cast<int16_t>(r2 + 1));
    c1 = std::max<int16_t>(col, static_cast<int16_t>(c1 - step));
    c2 = std::min<int16_t>(right, static_cast<int16_t>(c2 + step));
    const auto h = static_cast<int16_t>(r2 - r1), w = static_cast<int16_t>(c2 - c1);
    {
      // The inner braces end this Atomic before the step() call below.
      platform::Keyboard::Atomic atomic(platform::keyboard);
      DrawBorder(r1, c1, h, w, attr, border);
    }
    // The same limit as in DrawBorder: a size that draws nothing gets no animation frame.
    if (h > 2 && w > 2) platform::ShowAnimationFrame(static_cast<long>(h) * w);
    // Between frames the stack is whole again: a good place for a handler.
    platform::keyboard.step();
  } while (!(r1 == row && r2 == bottom && c1 == col && c2 == right));
}

}  // namespace

void MakeWindow(const int16_t& row, const int16_t& col, const int16_t& height, const int16_t& width,
                const int16_t& attr, const int16_t& border, const int16_t& shadow,
                const int16_t& explode) {
  platform::keyboard.step();
  PushWindow(row, col, height, width, attr, shadow);
  if (explode == 1) {
    GrowFrame(row, col, height, width, attr, border);
  } else {
    platform::Keyboard::Atomic atomic(platform::keyboard);
    DrawBorder(row, col, height, width, attr, border);
  }
  platform::Keyboard::Atomic atomic(platform::keyboard);
  // The shadow is cast once, after the window has its full size; PushWindow has already saved the
  // cells under it.
  CastShadow(row, col, height, width, shadow);
}

void TitleWindow(const int16_t& position, std::string_view title) {
  const int n = CurrentWindow();
  const int16_t top = win.WinRow[n];
  const int16_t bottom = static_cast<int16_t>(win.WinRow[n] + win.WinHeight[n] - 1);
  const int16_t left = static_cast<int16_t>(win.WinCol[n] + 2);
  const int16_t last = static_cast<int16_t>(win.WinCol[n] + win.WinWidth[n] - 1);
  // Leaves one frame cell between title and corner, as on the left side. With column 10, width 30
  // and 6 characters the title takes columns 32 to 37 and the corner is at 39. Titles up to the
  // width less 4 fit.
  const int16_t right =
      static_cast<int16_t>(win.WinCol[n] + win.WinWidth[n] - static_cast<int>(title.size()) - 2);
  const int16_t attr = win.WinAttr[n];
  switch (position) {
    case 1:
      QPRINT(top, left, title, attr);
      break;
    case 2:
      QPRINTC(top, win.WinCol[n], last, title, attr);
      break;
    case 3:
      QPRINT(top, right, title, attr);
      break;
    case 4:
      QPRINT(bottom, left, title, attr);
      break;
    case 5:
      QPRINTC(bottom, win.WinCol[n], last, title, attr);
      break;
    case 6:
      QPRINT(bottom, right, title, attr);
      break;
    default:
      break;
  }
}

void RemoveWindow() {
  if (CurrentWindow() == 0) {
    platform::console.print_line("NO WINDOW TO REMOVE");
    return;
  }
  platform::keyboard.step();
  platform::Keyboard::Atomic atomic(platform::keyboard);
  // Read after step(), so the window removed is the one on top at this moment and not the one seen
  // by the check above.
  const int n = CurrentWindow();
  const SavedRect saved =
      SavedRectangle(win.WinCol[n], win.WinHeight[n], win.WinWidth[n], win.WinShadow[n]);
  const auto cells = static_cast<int16_t>(saved.height * saved.width);
  // The rectangle is worked out again from the stored entry, so its position, size and shadow must
  // not change while the window is open.
  QREST(win.WinRow[n], saved.col, saved.height, saved.width, SaveBlock(n, cells));
  // The buffer keeps its size, and the next window opened at this level overwrites the block.
  win.WinCount = static_cast<float>(n - 1);
  if (window_probe != nullptr) window_probe->removed(n);
}

}  // namespace screen
