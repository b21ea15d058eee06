#include "entry/load_form.h"

#include <array>
#include <string>
#include <string_view>

#include "entry/entry_form.h"
#include "entry/input_number.h"
#include "entry/screen_frame.h"
#include "help/help_windows.h"
#include "model/circuit_rules.h"
#include "platform/cp866.h"
#include "platform/keyboard.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"

namespace entry {
namespace {

using model::circuit;
using model::CircuitData;
using model::work;

constexpr int16_t kBranches = 2;
constexpr int16_t kNotNegative = 1;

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

constexpr std::array<std::string_view, 9> kTable = {
    "╔═════╦═════════╤═══════════════════╤═══════════════════╗",
    "║ВЕТВЬ║ РЕЗИСТОР│    КОНДЕНСАТОР    │  КАТУШКА ИНДУКТ.  ║",
    "║ЦЕПИ ╟─────────┼─────────┬─────────┼─────────┬─────────╢",
    "║     ║  R , Ом │  Xc, Ом │tg дельта│  XL, Ом │ Rвн, Ом ║",
    "╠═════╬═════════╪═════════╪═════════╪═════════╪═════════╣",
    "║  Z1 ║         │         │         │         │         ║",
    "╟─────╫─────────┼─────────┼─────────┼─────────┼─────────╢",
    "║  Z2 ║         │         │         │         │         ║",
    "╚═════╩═════════╧═════════╧═════════╧═════════╧═════════╝",
};

constexpr std::string_view kTitle = "═╡  Значения сопротивлений ветвей нагрузки  ╞";
constexpr FormWindow kWindow = {4, 6, 15, 69, kTitle, 6, kTable};

// Steps 1 to 5, one circuit: R, Xc with the loss tangent shown beside a
// capacitor, XL, and Rint only when there is a coil.
void EnterCircuit(const Branch& branch) {
  const int16_t r_col = 16, xc_col = 26, tangent_col = 36, xl_col = 46, rint_col = 56;
  InputNumber(branch.row, r_col, circuit.*branch.R, kNotNegative);
  InputNumber(branch.row, xc_col, circuit.*branch.Xc, kNotNegative);
  // The loss tangent is fixed (CAP_LOSS_TANGENT), only shown.
  if (circuit.*branch.Xc > 0) screen::WPrint(branch.row, tangent_col, "0.1");
  InputNumber(branch.row, xl_col, circuit.*branch.XL, kNotNegative);
  // Without a coil there is no internal resistance to ask for.
  if (circuit.*branch.XL == 0) {
    circuit.*branch.Rint = 0;
  } else {
    InputNumber(branch.row, rint_col, circuit.*branch.Rint, kNotNegative);
  }
}

// Steps 6 to 10, on every entry and restart: F1 for the load help, the
// frame and the window, both circuits typed.
void EnterForm() {
  platform::keyboard.bind(platform::Trap::F1, help::OnKeyHelpLoad);
  platform::keyboard.enable(platform::Trap::F1, true);
  DrawScreenFrame(2);
  OpenFormWindow(kWindow);
  // Every value is typed again, so none is cleared first.
  for (const Branch& branch : kBranch) EnterCircuit(branch);
  // Help belongs to the first pass only.
  platform::keyboard.enable(platform::Trap::F1, false);
}

constexpr ItemPrompt kBranchPrompt = {44, 30, "Введите номер ветви:", 24, kNotNegative, kBranches};

// Steps 16 to 18: the branch's number, then its whole row blanked, the
// "0.1" included, and the circuit typed again.
void ChangeBranch() {
  static const std::string kBlankRow =
      platform::Cp866("║         │         │         │         │         ║");
  AskItemNumber(kBranchPrompt);
  const int16_t blank_col = 12;
  screen::WPrint(static_cast<int16_t>(work.Idx * 2 + 6), blank_col, kBlankRow);
  EnterCircuit(kBranch[work.Idx - 1]);
}

// Steps 11 to 14: a resistor, capacitor or coil somewhere; the window
// stays open until the form is left.
constexpr FormCheck kCheck = {model::FNLoadComplete,
                              &CircuitData::LoadEntered,
                              {" Принять это  ", "   Изменить   ", "Повторить ввод"},
                              nullptr,
                              ChangeBranch};

}  // namespace

void LoadForm() {
  do {
    EnterForm();
  } while (!CheckForm(kCheck));
  // Step 15: only now are absent circuits marked, so that the form showed
  // the values as typed.
  screen::RemoveWindow();
  model::MarkAbsentBranches(circuit);
}

}  // namespace entry
