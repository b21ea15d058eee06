/*
 * Runs the program as an endless cycle of menu and chosen module over state held in global
 * objects. StartUp prepares the window stack, the circuit constants and the keys that work on
 * every screen; each cycle then draws the frame, waits in ChoiceMenu and calls the module picked.
 * The way out is OnKeyExit, reached by F10 or the last menu entry. ResetProgram serves a caller
 * that runs the program again in the same process.
 */
#include "shell/main_loop.h"

#include "base/exit_status.h"
#include "base/misuse.h"
#include "calc/circuit_solver.h"
#include "entry/input_number.h"
#include "entry/load_form.h"
#include "entry/screen_frame.h"
#include "entry/source_form.h"
#include "help/about.h"
#include "help/credits.h"
#include "help/help_windows.h"
#include "model/circuit_rules.h"
#include "platform/cp866.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "results/results_module.h"
#include "screen/choice_menu.h"
#include "screen/window_stack.h"

namespace shell {

using platform::Cp866;
using platform::Trap;

// Puts fresh values in the global state, so that a second RunProgram does not see the first one's
// data. Key bindings and circuit constants are not restored here: StartUp sets them again. Global
// state added elsewhere needs a line here too.
void ResetProgram() {
  model::circuit = model::CircuitData{};
  model::work = model::WorkingVariables{};
  screen::menu = screen::MenuSettings{};
  entry::field = entry::EntryField{};
  calc::solver = calc::SolverState{};
  results::paging = results::PagingState{};
  screen::win = screen::WindowStack{};
  platform::video = platform::DisplayMemory{};
  platform::console.reset();
  platform::keyboard.reset();
}

void StartUp() {
  screen::CreateWindowStack();
  model::SetCircuitConstants(model::circuit);
  platform::keyboard.bind(Trap::F10, OnKeyExit);
  platform::keyboard.enable(Trap::F10, true);
  platform::keyboard.bind(Trap::F5, help::OnKeyAbout);
  platform::keyboard.enable(Trap::F5, true);
}

namespace {

// Entries count from 1, and their numbers are the case labels in MainLoopCycle, so reordering them
// means changing both. Colours are foreground plus 16 times background: 15 + 16 * 5 gives 95.
void SetMainMenu() {
  using screen::menu;
  menu.MenuItem[1] = Cp866("Ввод параметров генераторов и линии");
  menu.MenuItem[2] = Cp866("Ввод параметров нагрузки");
  menu.MenuItem[3] = Cp866("Вывод результатов ");
  menu.MenuItem[4] = Cp866("Выход в DOS ");
  menu.MenuCount = 4;
  menu.MenuTitle = Cp866("═╡  Что делать ?  ╞");
  menu.MenuRow = 10;
  menu.MenuCol = 18;
  menu.MenuWidth = 46;
  menu.MenuAttr = 15 + 16 * 5;
  menu.MenuBarAttr = 0 + 16 * 7;
  menu.MenuBorder = 2;
  menu.MenuShadow = 2;
  menu.MenuExplode = 0;
  menu.MenuDefault = 1;
}

}  // namespace

void MainLoopCycle() {
  platform::console.color(7, 1);
  platform::console.cls();
  entry::DrawScreenFrame(0);
  // Bound anew in each cycle, so that F1 gives the menu's help again whatever a module bound
  // meanwhile.
  platform::keyboard.bind(Trap::F1, help::OnKeyHelpMenu);
  platform::keyboard.enable(Trap::F1, true);
  SetMainMenu();
  screen::ChoiceMenu();
  model::work.FrameMode = screen::menu.MenuChoice;
  entry::DrawScreenFrame(model::work.FrameMode);
  switch (screen::menu.MenuChoice) {
    case 1:
      entry::SourceForm();
      break;
    case 2:
      entry::LoadForm();
      break;
    case 3:
      results::ResultsModule();
      break;
    case 4:
      OnKeyExit();
    // A choice outside 1 to 4 runs no module, and the next cycle shows the menu again. Case 4
    // needs no break because OnKeyExit does not return.
    default:
      break;
  }
}

void RunProgram() {
  StartUp();
  for (;;) MainLoopCycle();
}

void OnKeyExit() {
  // Nothing may interrupt the way out.
  for (Trap t : {Trap::F1, Trap::F5, Trap::F10}) platform::keyboard.enable(t, false);
  platform::console.reset();  // colour text mode
  platform::console.color(15, 0);
  platform::console.cls();
  platform::console.print_line("");
  platform::console.print_line(Cp866(help::kExitCreditLine));
  platform::console.color(7, 0);
  platform::EndProgram(base::kExitOk);
}

}  // namespace shell
