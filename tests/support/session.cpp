/*
 * Installs a headless backend for the life of a Session, turns the two exceptions that end a
 * scripted run into an Outcome, and reads the resulting screen back from platform::video.
 */
#include "tests/support/session.h"

#include "base/misuse.h"
#include "platform/cp866.h"
#include "platform/display.h"
#include "shell/main_loop.h"

namespace testing_support {

void ResetProgram() { shell::ResetProgram(); }

Session::Session() {
  ResetProgram();
  platform::SetBackend(&backend_);
}

// Members are destroyed after this body, so the program's pointer is cleared while backend_ still
// exists.
Session::~Session() { platform::SetBackend(nullptr); }

void Session::drive(platform::HeadlessBackend& backend) {
  driven_ = &backend;
  platform::SetBackend(&backend);
}

void Session::type_text(const std::string& utf8) { driven_->type_text(platform::Cp866(utf8)); }

// A plain return of body leaves both fields at their defaults; other exception types pass through
// to the caller.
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

// Cells lie row after row, so rows = 2 copies the first 160.
std::vector<uint16_t> Snapshot(int rows) {
  return {platform::video.cell.begin(), platform::video.cell.begin() + rows * 80};
}

}  // namespace testing_support
