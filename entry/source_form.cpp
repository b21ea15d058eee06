#include "entry/source_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "entry/check_menu.h"
#include "entry/incomplete_message.h"
#include "entry/input_number.h"
#include "entry/screen_frame.h"
#include "help/help_windows.h"
#include "model/circuit_rules.h"
#include "platform/cp866.h"
#include "platform/keyboard.h"
#include "screen/choice_menu.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"

namespace entry {
namespace {

using platform::Cp866;
using model::circuit;
using model::CircuitData;
using model::work;

constexpr int16_t kCellRow = 8;
constexpr int16_t kTableCol = 9;
constexpr int16_t kElements = 5;

struct Element {
  float CircuitData::*value;
  int16_t col;  // window column of its cell
};

// In element-number order: the number typed in the change dialog selects
// the element by this table.
constexpr std::array<Element, kElements> kElement = {{
    {&CircuitData::SourceEmf, 13},
    {&CircuitData::LineR, 23},
    {&CircuitData::LineX, 32},
    {&CircuitData::NeutralR, 43},
    {&CircuitData::NeutralX, 53},
}};

void OpenFormWindow() {
  static const std::array<std::string, 7> kTable = {
      Cp866("╔═════════╦═══════════════════╦════════════════════╗"),
      Cp866("║  Э.Д.С  ║  Линейный провод  ║ Нейтральный провод ║"),
      Cp866("╟─────────╫─────────┬─────────╫─────────┬──────────╢"),
      Cp866("║   Е,В   ║  Rл, Ом │ Xл, Ом  ║  Rн, Ом │  Хн, Ом  ║"),
      Cp866("╠═════════╬═════════╪═════════╬═════════╪══════════╣"),
      Cp866("║         ║         │         ║         │          ║"),
      Cp866("╚═════════╩═════════╧═════════╩═════════╧══════════╝"),
  };
  screen::MakeWindow(7, 7, 13, 67, screen::FNColorAttr(0, 7), 2, 2, 1);
  screen::TitleWindow(2, Cp866("═╡  Параметры генераторов и линии  ╞"));
  for (int16_t line = 0; line < static_cast<int16_t>(kTable.size()); ++line) {
    screen::WPrint(static_cast<int16_t>(line + 3), kTableCol, kTable[line]);
  }
}

// Steps 11 to 13.
void ChangeElement() {
  static const std::string kPrompt = Cp866("Введите номер элемента:");
  static const std::string kBlanks = "     ";
  const int16_t prompt_row = 2, prompt_col = 2, cell_col = 29, any_sign = 0, not_negative = 1;
  do {
    // 11.
    screen::MakeWindow(19, 40, 5, 36, screen::FNColorAttr(14, 5), 2, 2, 1);
    screen::WPrint(prompt_row, prompt_col, kPrompt);
    InputNumber(prompt_row, cell_col, work.EditNumber, any_sign);
    screen::RemoveWindow();
    // 12.
    work.Idx = FNItemNumber(work.EditNumber);
  } while (work.Idx < 1 || work.Idx > kElements);
  // 13.
  const Element& element = kElement[work.Idx - 1];
  screen::WPrint(kCellRow, element.col, kBlanks);
  InputNumber(kCellRow, element.col, circuit.*element.value, not_negative);
}

// Steps 1 to 6.
void EnterForm() {
  // 1.
  platform::keyboard.bind(platform::Trap::F1, help::OnKeyHelpSource);
  platform::keyboard.enable(platform::Trap::F1, true);
  // 2.
  for (const Element& element : kElement) circuit.*element.value = 0;
  // 3.
  DrawScreenFrame(1);
  // 4.
  OpenFormWindow();
  // 5.
  const int16_t not_negative = 1;
  for (const Element& element : kElement) {
    InputNumber(kCellRow, element.col, circuit.*element.value, not_negative);
  }
  // 6. Help belongs to the first pass only.
  platform::keyboard.enable(platform::Trap::F1, false);
}

enum class DialogResult { Accepted, Changed, Restart };

// Steps 9 and 10.
DialogResult RunCheckDialog() {
  work.FormDone = 0;
  while (work.FormDone == 0) {
    SetCheckMenu("Принять это", "Изменить", " Повторить ввод");
    screen::ChoiceMenu();
    switch (screen::menu.MenuChoice) {
      case 1:
        circuit.SourceEntered = 1;
        screen::RemoveWindow();
        work.FormDone = 1;
        break;
      case 2:
        ChangeElement();
        return DialogResult::Changed;
      case 3:
        screen::RemoveWindow();
        return DialogResult::Restart;
      default:  // Esc: the dialog again
        break;
    }
  }
  return DialogResult::Accepted;
}

// Steps 7 to 10; false when the form has to start over.
bool CheckForm() {
  for (;;) {
    // 7. None of the values can be negative: all five are non-zero.
    circuit.SourceEntered = model::FNSourceComplete(circuit);
    // 8.
    if (circuit.SourceEntered == 0) {
      screen::RemoveWindow();
      entry::ShowDataIncomplete();
      return false;
    }
    switch (RunCheckDialog()) {
      case DialogResult::Accepted: return true;
      case DialogResult::Restart: return false;
      case DialogResult::Changed: break;
    }
  }
}

}  // namespace

int16_t FNItemNumber(float edit_number) {
  const double whole = std::floor(static_cast<double>(edit_number) + 0.1);
  // The field keeps the number within +-999; the clamp only keeps the
  // conversion defined whatever comes in.
  constexpr double kLow = std::numeric_limits<int16_t>::min();
  constexpr double kHigh = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(std::clamp(whole, kLow, kHigh));
}

void SourceForm() {
  do {
    EnterForm();
  } while (!CheckForm());
  // The screen shows only the frame; the main loop draws its menu again.
}

}  // namespace entry
