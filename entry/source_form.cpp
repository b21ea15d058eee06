#include "entry/source_form.h"

#include <array>
#include <string>
#include <string_view>

#include "entry/entry_form.h"
#include "entry/input_number.h"
#include "entry/screen_frame.h"
#include "help/help_windows.h"
#include "model/circuit_rules.h"
#include "platform/keyboard.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"

namespace entry {
namespace {

using model::circuit;
using model::CircuitData;
using model::work;

constexpr int16_t kCellRow = 8;
constexpr int16_t kElements = 5;
constexpr int16_t kNotNegative = 1;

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

constexpr std::array<std::string_view, 7> kTable = {
    "╔═════════╦═══════════════════╦════════════════════╗",
    "║  Э.Д.С  ║  Линейный провод  ║ Нейтральный провод ║",
    "╟─────────╫─────────┬─────────╫─────────┬──────────╢",
    "║   Е,В   ║  Rл, Ом │ Xл, Ом  ║  Rн, Ом │  Хн, Ом  ║",
    "╠═════════╬═════════╪═════════╬═════════╪══════════╣",
    "║         ║         │         ║         │          ║",
    "╚═════════╩═════════╧═════════╩═════════╧══════════╝",
};

constexpr FormWindow kWindow = {7, 7, 13, 67, "═╡  Параметры генераторов и линии  ╞", 9, kTable};

// Steps 1 to 6, on every entry and restart: F1 for the source help, the
// five values cleared, the frame and the window, the five cells typed in
// order.
void EnterForm() {
  platform::keyboard.bind(platform::Trap::F1, help::OnKeyHelpSource);
  platform::keyboard.enable(platform::Trap::F1, true);
  // Every entry starts from empty cells.
  for (const Element& element : kElement) circuit.*element.value = 0;
  DrawScreenFrame(1);
  OpenFormWindow(kWindow);
  for (const Element& element : kElement) {
    InputNumber(kCellRow, element.col, circuit.*element.value, kNotNegative);
  }
  // Help belongs to the first pass only.
  platform::keyboard.enable(platform::Trap::F1, false);
}

// Any sign may be typed: a wrong number only brings the window back.
constexpr ItemPrompt kElementPrompt = {40, 36, "Введите номер элемента:", 29, 0, kElements};

// Steps 11 to 13: the element's number, then its cell blanked and typed
// again.
void ChangeElement() {
  static const std::string kBlanks = "     ";
  AskItemNumber(kElementPrompt);
  const Element& element = kElement[work.Idx - 1];
  screen::WPrint(kCellRow, element.col, kBlanks);
  InputNumber(kCellRow, element.col, circuit.*element.value, kNotNegative);
}

// The values were found complete by the check just before.
void Accept() {
  circuit.SourceEntered = 1;
  screen::RemoveWindow();
}

// Steps 7 to 10: all five values must be non-zero; accepting closes the
// form window at once.
constexpr FormCheck kCheck = {model::FNSourceComplete,
                              &CircuitData::SourceEntered,
                              {"Принять это", "Изменить", " Повторить ввод"},
                              Accept,
                              ChangeElement};

}  // namespace

void SourceForm() {
  do {
    EnterForm();
  } while (!CheckForm(kCheck));
  // The screen shows only the frame; the main loop draws its menu again.
}

}  // namespace entry
