/*
 * Shows the program's name, version and credits in a window over the current screen until a key is
 * pressed. The F5 trap is off meanwhile, so pressing F5 again cannot open a second copy, and it
 * comes back on only after the window is gone.
 */
#include "help/about.h"

#include <string>

#include "help/credits.h"
#include "model/version.h"
#include "platform/cp866.h"
#include "platform/keyboard.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"

namespace help {

void OnKeyAbout() {
  using platform::Cp866;
  platform::keyboard.enable(platform::Trap::F5, false);
  screen::MakeWindow(5, 11, 17, 59, screen::FNColorAttr(15, 2), 1, 2, 1);
  screen::TitleWindow(6, Cp866(" < Esc > "));
  screen::WPrintC(2, Cp866("Анализ цепей трехфазного переменного тока"));
  screen::WPrintC(4, Cp866("Программа для выполнения расчетно-графической работы"));
  screen::WPrintC(5, Cp866("по дисциплине теоретические основы электротехники."));
  screen::WPrintC(6, Cp866("Версия " + std::string(model::PROGRAM_VERSION)));
  // Row 11 is skipped to part the credits into two groups of three. There must be a row for each
  // entry of kAboutCreditLines.
  constexpr int16_t kCreditRows[6] = {8, 9, 10, 12, 13, 14};
  for (size_t i = 0; i < kAboutCreditLines.size(); ++i) {
    screen::WPrintC(kCreditRows[i], Cp866(kAboutCreditLines[i]));
  }
  (void)platform::keyboard.wait();
  screen::RemoveWindow();
  platform::keyboard.enable(platform::Trap::F5, true);
}

}  // namespace help
