#include "platform/terminal/terminal.h"

// Wide-character curses, which only this folder knows.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cp866.h"
#include "platform/input_decoder.h"
#include "platform/terminal/screen_encoder.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminal_size.h"
#include "platform/terminal/terminfo.h"

namespace platform {
namespace {

using terminal_detail::Capability;
using terminal_detail::CellLook;
using terminal_detail::HasCapability;
using terminal_detail::Palette;
using terminal_detail::ShownCell;

// Esc must answer at once, yet the bytes of a key's sequence that follow
// an Esc arrive within a few milliseconds even over a network.
constexpr int kEscDelayMs = 25;
// The line left on the normal screen may wait for a slow terminal, not for
// one that is gone.
constexpr int kCloseWriteLimitMs = 2000;

// A frame waits for the terminal as long as it takes, as curses' output did.
void WriteFrame(std::string_view bytes) {
  terminal_signals::WriteAll(STDOUT_FILENO, bytes.data(), bytes.size(), terminal_signals::kNoLimit);
}

// What a signal sends: the terminal given to the shell as at the exit, and
// after Ctrl-Z taken back as at the start. Without an alternate screen ours
// stays, and the shell goes on below it.
void PrepareGiveBackBytes(const std::function<std::string(int, int)>& cup, int lines) {
  const std::string leave = terminal_detail::GiveBackBytes(cup(std::max(lines - 1, 0), 0));
  terminal_signals::SetRestoreBytes(leave);
  terminal_signals::SetSuspendBytes(leave, Capability("smcup") + Capability("smkx"));
}

bool CodesetIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

// The screen is always drawn in UTF-8; a plain C locale would make curses
// turn every box and letter into '?'. Only the character type is touched:
// numbers keep the point of the C locale.
bool UseUtf8Characters() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && CodesetIsUtf8()) return true;
  return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && CodesetIsUtf8();
}

bool IsF10(const Key& key) { return key == ExtendedKey(scan::kF10); }

// Output may be suspended when the program first writes: by a Ctrl-S
// typed while it started, which the terminal took for flow control
// before that was turned off, or by tcflow(TCOOFF); the write would wait
// for ever. Linux resumes output when IXON goes from on to off,
// other systems on TCOON: both, and the modes stay as they are.
void ResumeOutput() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  termios with_flow_control = modes;
  with_flow_control.c_iflag |= IXON;
  tcsetattr(STDIN_FILENO, TCSANOW, &with_flow_control);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  tcflow(STDOUT_FILENO, TCOON);
}

bool NothingToRead() {
  int waiting = 0;
  return ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0;
}

// What wgetch handed back: a byte, a key it recognised, or nothing. Bytes,
// not characters: curses' own UTF-8 decoding swallows what follows a broken
// character, an Esc included, and the rest of a sequence would arrive as
// keys; the decoder puts characters together itself.
struct Input {
  int kind = ERR;  // OK, KEY_CODE_YES or ERR
  int code = 0;
};

}  // namespace

// ---------------------------------------------------------------------------

struct TerminalBackend::State {
  SCREEN* screen = nullptr;
  // Keys are read from a pad that is never written: reading from a window
  // would refresh it. Curses draws nothing; the encoder does.
  WINDOW* input = nullptr;
  bool open = false;
  Palette palette = Palette::kMonochrome;
  std::optional<terminal_detail::ScreenEncoder> encoder;
  // The encoder's, also for what a signal sends.
  std::function<std::string(int, int)> cup;

  // The last screen the program presented, kept for redrawing after a
  // resize or a return from Ctrl-Z.
  std::array<uint16_t, kShownCells> presented{};
  bool have_presented = false;
  Console cursor;

  terminal_detail::ScreenPlace place;

  input_detail::InputDecoder decoder;
  terminal_detail::TerminalKeys keys;

  bool start(std::string& error);
  void set_input_modes();
  void set_up_colours();
  // Everything painted anew: at the start, after a resize or Ctrl-Z.
  void layout();
  void show();

  Input next_input(int timeout_ms);
  // Hands out the keys that came; true if anything at all came.
  bool drain(std::deque<Key>& out);
  void deliver(std::deque<Key>& decoded, std::deque<Key>& out) const;
  // After a signal: the size may have changed, or the terminal may hold
  // anything after a return from Ctrl-Z.
  void refit(bool resized);
  enum class Wake { kInput, kSignal, kTimeout };
  Wake wait_for_input(int timeout_ms, const sigset_t& during);
};

bool TerminalBackend::State::start(std::string& error) {
  if (!UseUtf8Characters()) {
    error = "no UTF-8 character set available (the C.UTF-8 locale is missing)";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (!terminal_detail::TerminalTypeUsable(term, error)) return false;
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) == 0) terminal_signals::SaveModes(modes);
  // Before curses starts, so that it leaves these signals to us.
  terminal_signals::Install();
  screen = terminal_detail::NewTermWithinLimits();
  if (screen == nullptr) {
    error = std::string("cannot use the terminal \"") + term + "\"";
    terminal_signals::Uninstall();
    terminal_signals::ForgetRestore();
    return false;
  }
  open = true;
  // Until the screen is laid out there is nowhere to leave the cursor.
  terminal_signals::SetRestoreBytes(terminal_detail::GiveBackBytes(""));
  set_input_modes();
  set_up_colours();
  // Curses has set the terminal's modes up (alternate screen, keypad);
  // the screen is ours to draw.
  terminal_detail::Capabilities caps = terminal_detail::ReadCapabilities(palette);
  cup = caps.cup;
  encoder.emplace(std::move(caps));
  terminal_detail::FitToTerminal();
  layout();
  return true;
}

void TerminalBackend::State::set_input_modes() {
  cbreak();  // signals from Ctrl-C and Ctrl-Z stay on
  noecho();
  nonl();
  // Without flow control Ctrl-S cannot freeze the screen, and Ctrl-S and
  // Ctrl-Q are keys like any other. Recorded as the program's modes, so
  // that a return from Ctrl-Z brings them back too.
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    def_prog_mode();
  }
  ResumeOutput();  // before keypad(), the first that writes
  set_escdelay(kEscDelayMs);
  input = newpad(1, 1);
  keypad(input, TRUE);
  intrflush(stdscr, FALSE);
  keys.define();
}

void TerminalBackend::State::set_up_colours() {
  if (terminal_detail::ColourWanted(std::getenv("NO_COLOR")) && has_colors() &&
      start_color() == OK) {
    palette = terminal_detail::PaletteFor(COLORS, COLOR_PAIRS);
  }
}

void TerminalBackend::State::layout() {
  place = terminal_detail::PlaceScreen(COLS, LINES);
  PrepareGiveBackBytes(cup, LINES);
  // The terminal may hold anything now; every cell is painted anew.
  encoder->reset(COLS, LINES);
  if (place.too_small || have_presented) show();
}

void TerminalBackend::State::show() {
  terminal_detail::CursorWish wish;
  std::vector<ShownCell> frame;
  if (place.too_small) {
    frame = terminal_detail::SizeMessage(COLS, LINES, palette);
  } else {
    // Around the 80 x 25 screen: black.
    const ShownCell black{U' ', terminal_detail::LookOf(0x00, palette)};
    frame.assign(static_cast<size_t>(COLS) * static_cast<size_t>(LINES), black);
    for (int i = 0; i < kShownCells; ++i) {
      const uint16_t cell = presented[static_cast<size_t>(i)];
      const CellLook look = terminal_detail::LookOf(static_cast<uint8_t>(cell >> 8), palette);
      // An invisible character is the encoder's to turn into a blank.
      const char32_t ch = Cp866ToUnicode(static_cast<uint8_t>(cell & 0xFF));
      frame[terminal_detail::CellIndex(place.top + i / kColumns, place.left + i % kColumns, COLS)] =
          ShownCell{ch, look};
    }
    wish.visible = cursor.cursor_visible && cursor.row >= 1 && cursor.row <= kScreenRows &&
                   cursor.col >= 1 && cursor.col <= kColumns;
    wish.row = place.top + cursor.row - 1;
    wish.col = place.left + cursor.col - 1;
  }
  // One write per frame.
  WriteFrame(encoder->encode(frame, wish));
}

Input TerminalBackend::State::next_input(int timeout_ms) {
  Input in;
  wtimeout(input, timeout_ms);
  in.code = wgetch(input);
  in.kind = in.code == ERR ? ERR : in.code >= KEY_MIN ? KEY_CODE_YES : OK;
  return in;
}

void TerminalBackend::State::deliver(std::deque<Key>& decoded, std::deque<Key>& out) const {
  for (Key& key : decoded) {
    // While the screen cannot be shown, only the way out is open.
    if (place.too_small && !IsF10(key)) continue;
    out.push_back(std::move(key));
  }
  decoded.clear();
}

bool TerminalBackend::State::drain(std::deque<Key>& out) {
  std::deque<Key> decoded;
  bool came = false;
  for (;;) {
    const Input in = next_input(decoder.rest_follows() ? kEscDelayMs : 0);
    if (in.kind == ERR) {
      decoder.pause(decoded);
      deliver(decoded, out);
      return came;
    }
    came = true;
    if (in.kind == KEY_CODE_YES && in.code == KEY_RESIZE) {
      // The size is taken from the terminal itself (refit); this adds nothing.
    } else if (in.kind == KEY_CODE_YES) {
      decoder.recognised(keys.of_code(in.code), decoded);
    } else {
      decoder.byte(static_cast<uint8_t>(in.code), decoded);
    }
    deliver(decoded, out);
  }
}

void TerminalBackend::State::refit(bool resized) {
  if (terminal_detail::FitToTerminal() || resized) layout();
}

TerminalBackend::State::Wake TerminalBackend::State::wait_for_input(int timeout_ms,
                                                                    const sigset_t& during) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  const int n = ppoll(&fd, 1, timeout_ms < 0 ? nullptr : &limit, &during);
  if (n < 0) return errno == EINTR ? Wake::kSignal : Wake::kTimeout;
  if (n == 0) return Wake::kTimeout;
  // Whatever else comes with it: the terminal is gone and nobody is left to
  // type a key. Waiting on would only spin.
  if ((fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) terminal_signals::EndAsHangUp();
  return Wake::kInput;
}

// ---------------------------------------------------------------------------

TerminalBackend::TerminalBackend(Passkey) : state_(std::make_unique<State>()) {}

TerminalBackend::~TerminalBackend() { close(); }

std::unique_ptr<TerminalBackend> TerminalBackend::Open(std::string& error) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  auto backend = std::make_unique<TerminalBackend>(Passkey{});
  if (!backend->state_->start(error)) return nullptr;
  return backend;
}

void TerminalBackend::present(const DisplayMemory& memory, const Console& cursor) {
  State& s = *state_;
  if (!s.open) return;
  std::copy_n(memory.cell.begin(), kShownCells, s.presented.begin());
  s.cursor = cursor;
  s.have_presented = true;
  if (terminal_signals::TakeResume()) {
    s.refit(true);  // paints this frame in full
    return;
  }
  if (s.place.too_small) return;
  s.show();
}

void TerminalBackend::read_keys(std::deque<Key>& out, int timeout_ms) {
  State& s = *state_;
  if (!s.open) return;
  // A resize that lands between looking at the input and going to sleep
  // must still wake the sleep: it is held back until ppoll lets it in.
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigset_t outside;
  sigprocmask(SIG_BLOCK, &winch, &outside);
  const size_t before = out.size();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  State::Wake woken = State::Wake::kTimeout;
  for (;;) {
    // Back from Ctrl-Z the terminal may hold anything.
    const bool resized = terminal_signals::TakeResize() | terminal_signals::TakeResume();
    if (resized || woken == State::Wake::kSignal) s.refit(resized);
    const bool came = s.drain(out);
    // Input was announced, yet none came and the kernel holds none: the
    // end of input, which some systems report without a hang-up.
    if (woken == State::Wake::kInput && !came && NothingToRead()) terminal_signals::EndAsHangUp();
    if (out.size() > before || timeout_ms == 0) break;
    int wait_ms = -1;
    if (timeout_ms > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      wait_ms = static_cast<int>(left.count());
    }
    woken = s.wait_for_input(wait_ms, outside);
  }
  sigprocmask(SIG_SETMASK, &outside, nullptr);
}

void TerminalBackend::beep() {
  if (!state_->open) return;
  // Not curses' beep, which also resets the colours behind the encoder's back.
  WriteFrame(HasCapability("bel") ? Capability("bel") : Capability("flash"));
}

void TerminalBackend::pace(std::chrono::microseconds delay) {
  // Keys typed meanwhile wait in the terminal's input buffer.
  std::this_thread::sleep_for(delay);
}

void TerminalBackend::close(std::string_view utf8) {
  State& s = *state_;
  if (!s.open) return;
  s.open = false;
  // Frames leave the terminal in their last colours; the shell gets its own.
  std::string reset = terminal_detail::ShellLook();
  if (!HasCapability("rmcup")) {
    // No alternate screen to leave: our screen would stay behind the text.
    reset += Capability("clear");
  }
  terminal_signals::WriteAll(STDOUT_FILENO, reset.data(), reset.size(), kCloseWriteLimitMs);
  endwin();  // modes, keypad and the normal screen come back
  terminal_signals::ForgetRestore();
  terminal_signals::Uninstall();
  delwin(s.input);
  s.input = nullptr;
  delscreen(s.screen);
  s.screen = nullptr;
  s.encoder.reset();
  terminal_signals::WriteAll(STDOUT_FILENO, utf8.data(), utf8.size(), kCloseWriteLimitMs);
}

}  // namespace platform
