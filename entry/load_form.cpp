#include "entry/load_form.h"

#include <array>
#include <string>

#include "entry/check_menu.h"
#include "entry/incomplete_message.h"
#include "entry/input_number.h"
#include "entry/screen_frame.h"
#include "entry/source_form.h"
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

constexpr int16_t kTableCol = 6;
constexpr int16_t kBranches = 2;

// One load circuit: its table row and its four values.
struct Branch {
  int16_t row;
  float CircuitData::*R;
  float CircuitData::*Xc;
  float CircuitData::*XL;
  float CircuitData::*Rint;
};

// In branch-number order.
constexpr std::array<Branch, kBranches> kBranch = {{
    {8, &CircuitData::Z1R, &CircuitData::Z1Xc, &CircuitData::Z1XL, &CircuitData::Z1Rint},
    {10, &CircuitData::Z2R, &CircuitData::Z2Xc, &CircuitData::Z2XL, &CircuitData::Z2Rint},
}};

void OpenFormWindow() {
  static const std::array<std::string, 9> kTable = {
      Cp866("╔═════╦═════════╤═══════════════════╤═══════════════════╗"),
      Cp866("║ВЕТВЬ║ РЕЗИСТОР│    КОНДЕНСАТОР    │  КАТУШКА ИНДУКТ.  ║"),
      Cp866("║ЦЕПИ ╟─────────┼─────────┬─────────┼─────────┬─────────╢"),
      Cp866("║     ║  R , Ом │  Xc, Ом │tg дельта│  XL, Ом │ Rвн, Ом ║"),
      Cp866("╠═════╬═════════╪═════════╪═════════╪═════════╪═════════╣"),
      Cp866("║  Z1 ║         │         │         │         │         ║"),
      Cp866("╟─────╫─────────┼─────────┼─────────┼─────────┼─────────╢"),
      Cp866("║  Z2 ║         │         │         │         │         ║"),
      Cp866("╚═════╩═════════╧═════════╧═════════╧═════════╧═════════╝"),
  };
  screen::MakeWindow(4, 6, 15, 69, screen::FNColorAttr(0, 7), 2, 2, 1);
  screen::TitleWindow(2, Cp866("═╡  Значения сопротивлений ветвей нагрузки  ╞"));
  for (int16_t line = 0; line < static_cast<int16_t>(kTable.size()); ++line) {
    screen::WPrint(static_cast<int16_t>(line + 3), kTableCol, kTable[line]);
  }
}

// Steps 1 to 5.
void EnterCircuit(const Branch& branch) {
  const int16_t not_negative = 1;
  const int16_t r_col = 16, xc_col = 26, tangent_col = 36, xl_col = 46, rint_col = 56;
  // 1.
  InputNumber(branch.row, r_col, circuit.*branch.R, not_negative);
  // 2.
  InputNumber(branch.row, xc_col, circuit.*branch.Xc, not_negative);
  // 3. The loss tangent is fixed (CAP_LOSS_TANGENT), only shown.
  if (circuit.*branch.Xc > 0) screen::WPrint(branch.row, tangent_col, "0.1");
  // 4.
  InputNumber(branch.row, xl_col, circuit.*branch.XL, not_negative);
  // 5. Without a coil there is no internal resistance to ask for.
  if (circuit.*branch.XL == 0) {
    circuit.*branch.Rint = 0;
  } else {
    InputNumber(branch.row, rint_col, circuit.*branch.Rint, not_negative);
  }
}

// Steps 16 to 18.
void ChangeBranch() {
  static const std::string kPrompt = Cp866("Введите номер ветви:");
  static const std::string kBlankRow =
      Cp866("║         │         │         │         │         ║");
  const int16_t prompt_row = 2, prompt_col = 2, cell_col = 24, not_negative = 1;
  do {
    // 16.
    screen::MakeWindow(19, 44, 5, 30, screen::FNColorAttr(14, 5), 2, 2, 1);
    screen::WPrint(prompt_row, prompt_col, kPrompt);
    InputNumber(prompt_row, cell_col, work.EditNumber, not_negative);
    screen::RemoveWindow();
    // 17.
    work.Idx = FNItemNumber(work.EditNumber);
  } while (work.Idx < 1 || work.Idx > kBranches);
  // 18.
  const int16_t blank_col = 12;
  screen::WPrint(static_cast<int16_t>(work.Idx * 2 + 6), blank_col, kBlankRow);
  EnterCircuit(kBranch[work.Idx - 1]);
}

// Steps 6 to 10.
void EnterForm() {
  // 6.
  platform::keyboard.bind(platform::Trap::F1, help::OnKeyHelpLoad);
  platform::keyboard.enable(platform::Trap::F1, true);
  // 7.
  DrawScreenFrame(2);
  // 8.
  OpenFormWindow();
  // 9. Every value is typed again, so none is cleared first.
  for (const Branch& branch : kBranch) EnterCircuit(branch);
  // 10. Help belongs to the first pass only.
  platform::keyboard.enable(platform::Trap::F1, false);
}

enum class DialogResult { Accepted, Changed, Restart };

// Steps 13 and 14.
DialogResult RunCheckDialog() {
  work.FormDone = 0;
  while (work.FormDone == 0) {
    SetCheckMenu(" Принять это  ", "   Изменить   ", "Повторить ввод");
    screen::ChoiceMenu();
    switch (screen::menu.MenuChoice) {
      case 1:
        work.FormDone = 1;
        break;
      case 2:
        ChangeBranch();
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

// Steps 11 to 14; false when the form has to start over.
bool CheckForm() {
  for (;;) {
    // 11. The internal resistances do not count: one can only be non-zero
    // together with its XL.
    circuit.LoadEntered = model::FNLoadComplete(circuit);
    // 12.
    if (circuit.LoadEntered == 0) {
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

void LoadForm() {
  do {
    EnterForm();
  } while (!CheckForm());
  // 15.
  screen::RemoveWindow();
  model::MarkAbsentBranches(circuit);
}

}  // namespace entry
