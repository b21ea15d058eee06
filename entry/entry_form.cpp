/*
 * Runs the steps shared by the entry forms, each form supplying its tables and callbacks.
 * OpenFormWindow draws the form; once the cells are typed, CheckForm stores the completeness flag
 * and loops through the dialog until the data are accepted or must be typed again. A form's change
 * callback calls AskItemNumber, which leaves its answer in work.Idx. Windows are removed in the
 * reverse order of opening, so each exit path has to account for the form window.
 */
#include "entry/entry_form.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "entry/incomplete_message.h"
#include "entry/input_number.h"
#include "platform/cp866.h"
#include "screen/choice_menu.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"

namespace entry {
namespace {

using model::work;
using platform::Cp866;

// MenuChoice is left as the last menu left it: the dialog opens on the
// item chosen last.
void SetCheckMenu(const std::array<std::string_view, 3>& items) {
  using screen::menu;
  // items[0] goes to MenuItem[1], so MenuChoice 1, 2 and 3 match the cases in RunCheckDialog.
  for (size_t i = 0; i < items.size(); ++i) menu.MenuItem[i + 1] = Cp866(items[i]);
  menu.MenuCount = 3;
  menu.MenuTitle = Cp866("═╡ Проверка ╞");
  menu.MenuRow = 19;
  menu.MenuCol = 44;
  menu.MenuWidth = 26;
  menu.MenuAttr = screen::FNColorAttr(14, 5);
  menu.MenuBarAttr = screen::FNColorAttr(0, 7);
  menu.MenuBorder = 2;
  menu.MenuShadow = 2;
  menu.MenuExplode = 0;
  menu.MenuDefault = 1;
}

enum class DialogResult { Accepted, Changed, Restart };

DialogResult RunCheckDialog(const FormCheck& check) {
  work.FormDone = 0;
  while (work.FormDone == 0) {
    SetCheckMenu(check.items);
    screen::ChoiceMenu();
    switch (screen::menu.MenuChoice) {
      case 1:
        // A form with nothing to do here passes null and then closes its own window after
        // CheckForm returns.
        if (check.accept != nullptr) check.accept();
        work.FormDone = 1;
        break;
      case 2:
        check.change();
        return DialogResult::Changed;
      case 3:
        // The form is about to be opened afresh, so its old window must go first or the two would
        // stack up.
        screen::RemoveWindow();
        return DialogResult::Restart;
      default:  // Esc: the dialog again
        break;
    }
  }
  return DialogResult::Accepted;
}

}  // namespace

void OpenFormWindow(const FormWindow& form) {
  screen::MakeWindow(form.row, form.col, form.height, form.width, screen::FNColorAttr(0, 7), 2, 2,
                     1);
  screen::TitleWindow(2, Cp866(form.title));
  int16_t row = 3;
  for (const std::string_view line : form.table) {
    screen::WPrint(row, form.table_col, Cp866(line));
    ++row;
  }
}

void AskItemNumber(const ItemPrompt& ask) {
  const std::string prompt = Cp866(ask.prompt);
  const int16_t prompt_row = 2, prompt_col = 2;
  do {
    screen::MakeWindow(19, ask.col, 5, ask.width, screen::FNColorAttr(14, 5), 2, 2, 1);
    screen::WPrint(prompt_row, prompt_col, prompt);
    InputNumber(prompt_row, ask.cell_col, work.EditNumber, ask.mode);
    screen::RemoveWindow();
    // A number out of range opens the window again, without a word.
    work.Idx = FNItemNumber(work.EditNumber);
  } while (work.Idx < 1 || work.Idx > ask.items);
}

bool CheckForm(const FormCheck& check) {
  model::CircuitData& circuit = model::circuit;
  for (;;) {
    // Evaluated again after each change: a value changed to 0 can turn a complete form into an
    // incomplete one, and the flag follows.
    circuit.*check.entered = check.complete(circuit);
    if (circuit.*check.entered == 0) {
      screen::RemoveWindow();
      ShowDataIncomplete();
      return false;
    }
    switch (RunCheckDialog(check)) {
      case DialogResult::Accepted:
        return true;
      case DialogResult::Restart:
        return false;
      case DialogResult::Changed:
        break;
    }
  }
}

int16_t FNItemNumber(float edit_number) {
  // The sum is floored, not truncated, so -0.5 gives -1. A typed 0.9 is stored slightly below 0.9,
  // sums to about 0.99999998 and gives 0, which AskItemNumber refuses.
  const double whole = std::floor(static_cast<double>(edit_number) + 0.1);
  // The field keeps the number within +-999; the clamp only keeps the
  // conversion defined whatever comes in.
  constexpr double kLow = std::numeric_limits<int16_t>::min();
  constexpr double kHigh = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(std::clamp(whole, kLow, kHigh));
}

}  // namespace entry
