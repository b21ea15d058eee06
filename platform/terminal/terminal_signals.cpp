#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace platform::terminal_signals {
namespace {

// A handler can use nothing but async-signal-safe calls, so everything it
// sends is prepared while the terminal is opened.
struct PreparedBytes {
  std::array<char, kRestoreCapacity> bytes{};
  volatile sig_atomic_t length = 0;

  // The length goes to zero first: a signal meanwhile sends nothing rather
  // than half old, half new bytes.
  void set(std::string_view from) {
    length = 0;
    const size_t n = std::min(from.size(), bytes.size());
    std::memcpy(bytes.data(), from.data(), n);
    length = static_cast<sig_atomic_t>(n);
  }
  void clear() { length = 0; }
  bool write(int limit_ms) const {
    return WriteAll(STDOUT_FILENO, bytes.data(), static_cast<size_t>(length), limit_ms);
  }
};

struct Restore {
  PreparedBytes bytes;
  termios saved{};
  volatile sig_atomic_t have_saved = 0;
};

Restore restore;
volatile sig_atomic_t resized = 0;

struct Suspend {
  PreparedBytes leave;
  PreparedBytes back;
};

Suspend suspend;
volatile sig_atomic_t resumed = 0;

// Long enough for a terminal that is merely slow to take a few dozen
// bytes; short enough that a kill never seems to hang.
constexpr int kSignalWriteLimitMs = 200;

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

long MillisecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// Waits until `fd` takes more, within what is left of `limit_ms` since
// `start` (for ever when it is negative). False when it never will.
bool WaitForRoom(int fd, const timespec& start, int limit_ms) {
  int wait_ms = -1;
  if (limit_ms >= 0) {
    const long waited = MillisecondsSince(start);
    if (waited >= limit_ms) return false;
    wait_ms = static_cast<int>(limit_ms - waited);
  }
  pollfd out{fd, POLLOUT, 0};
  if (poll(&out, 1, wait_ms) < 0 && errno != EINTR) return false;
  return (out.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

void PutTerminalBack() {
  restore.bytes.write(kSignalWriteLimitMs);
  // TCSANOW: waiting for the output to drain could wait for ever.
  if (restore.have_saved) tcsetattr(STDIN_FILENO, TCSANOW, &restore.saved);
}

extern "C" void OnEndingSignal(int sig) {
  PutTerminalBack();
  _exit(128 + sig);
}

extern "C" void OnCrashSignal(int sig) {
  PutTerminalBack();
  // The handler was reset on entry and the signal is not blocked, so this
  // ends the program the way the signal would have, core dump included.
  raise(sig);
}

extern "C" void OnResize(int) { resized = 1; }

extern "C" void OnSuspend(int) {
  const int saved_errno = errno;
  termios program{};
  const bool have_program = tcgetattr(STDIN_FILENO, &program) == 0;
  suspend.leave.write(kSignalWriteLimitMs);
  if (restore.have_saved) tcsetattr(STDIN_FILENO, TCSADRAIN, &restore.saved);
  // Stopped the way the signal would have stopped us; fg goes on below.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &tstp, &before);
  raise(SIGTSTP);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  if (have_program) tcsetattr(STDIN_FILENO, TCSADRAIN, &program);
  suspend.back.write(kSignalWriteLimitMs);
  resumed = 1;
  errno = saved_errno;
}

}  // namespace

bool WriteAll(int fd, const char* bytes, size_t length, int limit_ms) {
  if (length == 0) return true;
  const bool limited = limit_ms >= 0;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  // Non-blocking only for these writes: the open file is shared with the
  // shell, which must get it back as it was. Without a limit a blocking
  // write waits just as well.
  const int flags = limited ? fcntl(fd, F_GETFL) : -1;
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const char* p = bytes;
  size_t left = length;
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && !limited) break;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;  // gone, or never there
    if (!WaitForRoom(fd, start, limit_ms)) break;
  }
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags);
  return left == 0;
}

void SaveModes(const termios& modes) {
  restore.have_saved = 0;
  restore.saved = modes;
  restore.have_saved = 1;
}

void SetRestoreBytes(std::string_view bytes) { restore.bytes.set(bytes); }

void ForgetRestore() {
  restore.bytes.clear();
  restore.have_saved = 0;
}

void Install() {
  auto install = [](int sig, void (*handler)(int), int flags, bool keep_ignored) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (keep_ignored && old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
  };
  for (const int sig : kEndingSignals) install(sig, OnEndingSignal, 0, true);
  for (const int sig : kCrashSignals) install(sig, OnCrashSignal, SA_RESETHAND | SA_NODEFER, true);
  // Ours rather than the terminal library's, so that a size too large for
  // it never reaches it.
  install(SIGWINCH, OnResize, SA_RESTART, false);
  // Ours too: the screen is drawn without the library, which would not know
  // the colours to reset.
  install(SIGTSTP, OnSuspend, SA_RESTART, true);
}

void Uninstall() {
  auto reset = [](int sig) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == OnEndingSignal || old.sa_handler == OnCrashSignal ||
        old.sa_handler == OnResize || old.sa_handler == OnSuspend) {
      signal(sig, SIG_DFL);
    }
  };
  for (const int sig : kEndingSignals) reset(sig);
  for (const int sig : kCrashSignals) reset(sig);
  reset(SIGWINCH);
  reset(SIGTSTP);
}

void SetSuspendBytes(std::string_view leave, std::string_view back) {
  suspend.leave.set(leave);
  suspend.back.set(back);
}

bool TakeResume() {
  if (resumed == 0) return false;
  resumed = 0;
  return true;
}

bool TakeResize() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

void EndAsHangUp() {
  PutTerminalBack();
  _exit(128 + SIGHUP);
}

}  // namespace platform::terminal_signals
