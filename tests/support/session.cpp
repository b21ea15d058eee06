#include "tests/support/session.h"

#include "calc/circuit_solver.h"
#include "entry/input_number.h"
#include "model/circuit_data.h"
#include "platform/cp866.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/misuse.h"
#include "results/results_module.h"
#include "screen/choice_menu.h"
#include "screen/window_stack.h"
#include "shell/main_loop.h"

namespace testing_support {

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

Session::Session() {
  ResetProgram();
  platform::SetBackend(&backend_);
}

Session::~Session() { platform::SetBackend(nullptr); }

void Session::type_text(const std::string& utf8) { backend_.type_text(platform::Cp866(utf8)); }

Outcome Session::run(const std::function<void()>& body) {
  Outcome outcome;
  try {
    body();
  } catch (const platform::ScriptEnd&) {
    outcome.script_ended = true;
  } catch (const platform::ProgramExit& e) {
    outcome.exit_code = e.status;
  }
  return outcome;
}

Outcome Session::run_program() {
  return run([] { shell::RunProgram(); });
}

void Session::start_up() { shell::StartUp(); }

std::string RowText(int row) { return Text(row, 1, 80); }

std::string Text(int row, int col, int length) {
  std::string cp;
  for (int i = 0; i < length; ++i) cp += static_cast<char>(Char(row, col + i));
  return platform::Cp866ToUtf8(cp);
}

uint8_t Attr(int row, int col) { return platform::video.attr_at(row, col); }
uint8_t Char(int row, int col) { return platform::video.char_at(row, col); }

std::vector<uint16_t> Snapshot(int rows) {
  return {platform::video.cell.begin(), platform::video.cell.begin() + rows * 80};
}

}  // namespace testing_support
