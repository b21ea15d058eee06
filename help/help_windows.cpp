/*
 * Shows the help windows for the menu, the two entry forms and the results. Each handler holds its
 * own table of texts and passes it to ShowHelpWindow, which draws it, waits for a key and removes
 * it. The entry forms bind their handler to F1 before typing starts and switch the trap off after
 * the first pass.
 */
#include "help/help_windows.h"

#include "platform/cp866.h"
#include "platform/keyboard.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"

namespace help {

using platform::Cp866;

void ShowHelpWindow(const HelpWindow& window) {
  // F1 is off while the window is open, so help cannot open on top of itself. F5 is left alone,
  // since the window's own title offers it.
  platform::keyboard.enable(platform::Trap::F1, false);
  const int16_t attr = screen::FNColorAttr(0, 3);
  screen::MakeWindow(window.row, window.col, window.height, window.width, attr, 2, 2, 1);
  screen::TitleWindow(2, window.title);
  screen::TitleWindow(4, Cp866("═╡  F5 - о программе ╞"));
  screen::TitleWindow(6, Cp866(" <Esc> "));
  for (const HelpLine& line : window.lines) {
    // A negative column marks a line to be centred; otherwise the column is used as given.
    if (line.col < 0) {
      screen::WPrintC(line.row, line.text);
    } else {
      screen::WPrint(line.row, line.col, line.text);
    }
  }
  // Any key closes the window and goes no further.
  (void)platform::keyboard.wait();
  screen::RemoveWindow();
  // Switched on without looking at the earlier state, which assumes that F1 was enabled when the
  // handler was called.
  platform::keyboard.enable(platform::Trap::F1, true);
}

// Shared by the source and load windows. The result is already CP866, so it goes into their tables
// without another Cp866 call.
std::string HelpKeyLine() {
  return Cp866("( т.е. клавиши 1234567890 - .  и ◄─  стирание последней цифры )");
}

void OnKeyHelpMenu() {
  // Static, so the texts are converted on the first F1 only and reused afterwards.
  static const HelpWindow kWindow{
      8,
      5,
      13,
      70,
      Cp866("═╡   Что  делать ...  ╞"),
      {
          {2, 6, Cp866("1. Ввести параметры трехфазного источника и линии передачи")},
          {3, 6, Cp866("2. Ввести значения сопротивлений нагрузки.")},
          {4, 6, Cp866("3. Расчитать напряжения и токи во всех фазах, а также в")},
          {5, 6, Cp866("    нейтральном проводе при изменении коэффициента загрузки.")},
          {6, 6, Cp866("4. При необходимости повторить расчет с другими исходными")},
          {7, 6, Cp866("    данными")},
          {9, -1, Cp866("( при изменении параметров источника, значения сопротивлений")},
          {10, -1, Cp866("нагрузки сохраняются, и наоборот )")},
      }};
  ShowHelpWindow(kWindow);
}

}  // namespace help

namespace help {

void OnKeyHelpSource() {
  // The keys and the limit of 999 named here are the ones InputNumber enforces; a change there has
  // to be repeated in this text and in the load help.
  static const HelpWindow kWindow{
      11,
      5,
      12,
      71,
      Cp866("╡  Ввод параметров генераторов  ╞"),
      {
          {2, 4, Cp866("Данные вводятся в ячейку, помеченную знаком ▄, обычным способом")},
          {3, 4, HelpKeyLine()},
          {4, 4, Cp866("максимальное значение = 999. Ввод завершается клавишей <Enter>.")},
          {5, 4, Cp866("Нажатие <Enter> без ввода чисел эквивалентно вводу значения '0'")},
          {8, -1, Cp866("Если ошибка замечена ПОСЛЕ нажатия клавиши <Enter>,")},
          {9, 3, Cp866("то ее можно будет исправить после завершения ввода всех значений.")},
      }};
  ShowHelpWindow(kWindow);
}

void OnKeyHelpLoad() {
  // An empty Enter counts as an absent element because FNEntryValue reads a text without digits as
  // 0. In the load form a zero XL also means that the coil's resistance is not asked for.
  static const HelpWindow kWindow{
      9,
      5,
      14,
      71,
      Cp866("╡  Ввод параметров ветвей  ╞"),
      {
          {2, 4, Cp866("Данные вводятся в ячейку, помеченную знаком ▄, обычным способом")},
          {3, 4, HelpKeyLine()},
          {4, 4, Cp866("максимальное значение = 999. Ввод завершается клавишей <Enter>.")},
          {6, 4, Cp866("Нажатие <Enter> без ввода чисел эквивалентно вводу значения '0'")},
          {7, 4, Cp866("или ОТСУТСТВИЮ элемента ветви (т.е. если ветвь отсутствует, то")},
          {8, 4, Cp866("при вводе всех ее элементов нужно нажать <Enter>).")},
          {10, -1, Cp866("Если ошибка замечена ПОСЛЕ нажатия клавиши <Enter>,")},
          {11, -1, Cp866("то ее можно будет исправить после завершения ввода всех значений.")},
      }};
  ShowHelpWindow(kWindow);
}

void OnKeyHelpResults() {
  // The paging keys are named again in the status line that DrawScreenFrame shows for mode 3, so
  // the two texts have to agree.
  static const HelpWindow kWindow{
      11,
      6,
      8,
      66,
      Cp866("╡  Вывод результатов  ╞"),
      {
          {2, -1, Cp866("Листание списка значений производится клавишами:")},
          {4, -1, Cp866("↓ или PgDwn - следующая страница,")},
          {5, -1, Cp866("↑ или PgUp  - предыдущая страница")},
      }};
  ShowHelpWindow(kWindow);
}

}  // namespace help
