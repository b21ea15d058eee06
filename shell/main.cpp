#include <cstdio>
#include <exception>
#include <string>

#include "help/credits.h"
#include "platform/misuse.h"
#include "platform/terminal.h"
#include "shell/main_loop.h"

int main() {
  std::string error;
  auto terminal = platform::TerminalBackend::Open(error);
  if (!terminal) {
    std::fprintf(stderr, "threephase: %s\n", error.c_str());
    return 1;
  }
  platform::SetBackend(terminal.get());
  try {
    shell::RunProgram();
  } catch (const platform::ProgramExit& exit) {
    terminal->close("\n" + std::string(help::kExitCreditLine) + "\n");
    return exit.status;
  } catch (const std::exception& e) {
    terminal->close();
    std::fprintf(stderr, "threephase: internal error: %s\n", e.what());
    return 70;
  }
}
