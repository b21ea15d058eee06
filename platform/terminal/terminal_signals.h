// Giving the terminal back when the program is ended from outside: by a
// signal, or by the terminal going away. Knows no terminal library; the
// backend hands over the modes and the bytes that put the terminal back.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace platform::terminal_signals {

// Writes `length` bytes to `fd`, giving up after `limit_ms` however little
// was taken: a terminal nobody reads (output stopped, a frozen emulator, a
// stalled link) must not hold the program. A negative `limit_ms` (kNoLimit)
// waits as long as it takes, as a frame does. Safe in a signal handler. True when
// everything was written.
bool WriteAll(int fd, const char* bytes, size_t length, int limit_ms);
inline constexpr int kNoLimit = -1;

// What a handler puts back: the terminal modes from before the program,
// and the bytes that undo its screen modes (at most kRestoreCapacity).
inline constexpr size_t kRestoreCapacity = 512;
void SaveModes(const termios& modes);
void SetRestoreBytes(std::string_view bytes);
// The terminal is given back in the ordinary way: a signal from now on has
// nothing to undo.
void ForgetRestore();

// Ending signals (SIGINT, SIGTERM, SIGHUP) exit with 128 + the signal after
// the terminal is put back; crash signals put it back and then end the
// program as they would have. A resize is noted for TakeResize, a return
// from Ctrl-Z for TakeResume. Signals ignored by whoever started the
// program stay ignored.
void Install();
void Uninstall();

// Whether the terminal changed size since the last call.
bool TakeResize();

// Ctrl-Z: `leave` gives the terminal to the shell (colours, cursor, screen
// modes) before the program stops, `back` takes it again after fg (at most
// kRestoreCapacity bytes each).
void SetSuspendBytes(std::string_view leave, std::string_view back);
// Whether the program came back from Ctrl-Z since the last call: the
// terminal may hold anything.
bool TakeResume();

// The terminal is gone: put back what can be put back and exit as a
// hang-up does, 128 + SIGHUP.
[[noreturn]] void EndAsHangUp();

}  // namespace platform::terminal_signals
