/*
 * Repaints the whole screen: blue background, title line and a status text picked by mode. The
 * caller's print position is put back at the end, but the cursor stays hidden and the colour is
 * left at 7 on 1.
 */
#include "entry/screen_frame.h"

#include <string>

#include "platform/cp866.h"
#include "platform/display.h"

namespace entry {
namespace {

const std::string& StatusText(float mode) {
  using platform::Cp866;
  // Each text is converted to CP866 once, on the first call, and returned by reference, which is
  // why even the blank case needs a static string.
  static const std::string kMenu =
      Cp866("                      В Ы Б О Р    Р О Д А     Р А Б О Т Ы                      ");
  static const std::string kEntry =
      Cp866("                     В В О Д   И С Х О Д Н Ы Х   Д А Н Н Ы Х                    ");
  static const std::string kPaging =
      Cp866("  ↓ или PgDwn - следующая стр.,   ↑ или PgUp - предыдущая стр.,   Esc - конец   ");
  static const std::string kError =
      Cp866("                               О Ш И Б К А                                      ");
  static const std::string kNone;
  if (mode == 0) return kMenu;
  if (mode == 1 || mode == 2) return kEntry;
  if (mode == 3) return kPaging;
  if (mode == 100) return kError;
  return kNone;
}

}  // namespace

void DrawScreenFrame(const float& mode) {
  using platform::console;
  // Saved before cls and the locate calls move the position.
  const int16_t row = console.row;
  const int16_t col = console.col;
  console.color(15, 1);
  console.cls();
  console.locate(1, 1);
  console.hide_cursor();
  console.color(2, 0);
  // The three title pieces take 13, 54 and 13 columns, which fills the 80 of row 1 exactly.
  console.print(platform::Cp866("  F1-ПОМОЩЬ  "));
  console.color(0, 7);
  console.print(platform::Cp866("    АНАЛИЗ   ЦЕПЕЙ   Т Р Е Х Ф А З Н О Г О   ТОКА     "));
  console.color(2, 0);
  console.print(platform::Cp866("  F10-ВЫХОД  "));
  console.locate(25, 1);
  console.color(0, 6);
  console.print(StatusText(mode));
  console.locate(row, col);
  console.color(7, 1);
}

}  // namespace entry
