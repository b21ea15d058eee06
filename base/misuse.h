// Programming errors of the program itself: a window too many, a write
// outside display memory. They stop the program loudly instead of
// corrupting memory.
#pragma once

#include <stdexcept>

namespace platform {

struct MisuseError : std::logic_error {
  using std::logic_error::logic_error;
};

[[noreturn]] inline void Misuse(const char* what) { throw MisuseError(what); }

// Thrown to end the program: the exit handler and menu entry 4 unwind to
// main, which restores the terminal. Not derived from std::exception so that
// nothing but main catches it.
struct ProgramExit {
  int status;
};

[[noreturn]] inline void EndProgram(int status) { throw ProgramExit{status}; }

}  // namespace platform
