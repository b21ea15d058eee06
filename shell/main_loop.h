// The program's spine: start-up, the main menu for ever, and the exit.
#pragma once

namespace shell {

void StartUp();
// One cycle of the main menu: frame, menu, the chosen module.
void MainLoopCycle();
// StartUp, then the main loop; leaves only through the exit.
[[noreturn]] void RunProgram();
// F10 and main-menu entry 4: the exit screen, then the end of the program.
[[noreturn]] void OnKeyExit();

}  // namespace shell
