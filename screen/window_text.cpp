#include "screen/window_text.h"

#include "screen/video.h"
#include "screen/window_stack.h"

namespace screen {

void WPrint(const int16_t& row, const int16_t& col, std::string_view text) {
  const int n = CurrentWindow();
  const int16_t r = static_cast<int16_t>(win.WinRow[n] + row);
  const int16_t c = static_cast<int16_t>(win.WinCol[n] + col);
  QPRINT(r, c, text, win.WinAttr[n]);
}

void WPrintC(const int16_t& row, std::string_view text) {
  const int n = CurrentWindow();
  const int16_t r = static_cast<int16_t>(win.WinRow[n] + row);
  // One column beyond the right frame: centres one column right of a title
  // on windows of even width.
  const int16_t right = static_cast<int16_t>(win.WinCol[n] + win.WinWidth[n]);
  QPRINTC(r, win.WinCol[n], right, text, win.WinAttr[n]);
}

int16_t FNColorAttr(const int16_t& fg, const int16_t& bg) {
  int16_t a = static_cast<int16_t>(fg + 16 * bg);
  if (fg > 15) a = static_cast<int16_t>(a + 112);
  return a;
}

}  // namespace screen
