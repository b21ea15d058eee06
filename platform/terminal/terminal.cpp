#include "platform/terminal/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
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
// A read that must not wait looks at the terminal after each frame shown,
// and while nothing is shown at least this often: a key pressed while the
// program draws or computes still acts before anyone could tell.
constexpr auto kLookEvery = std::chrono::milliseconds(5);
// The line left on the normal screen may wait for a slow terminal, not for
// one that is gone.
constexpr int kCloseWriteLimitMs = 2000;

// A frame waits for the terminal as long as it takes: a slow terminal shows
// every frame.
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

// Whether input is there within `timeout_ms`. The terminal gone: nobody is
// left to type a key, and waiting on would only spin.
bool InputWithin(int timeout_ms) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return false;
  if ((fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) terminal_signals::EndAsHangUp();
  return true;
}

// The modes the program reads keys in, from those it was started in: a
// byte at a time, unechoed, carriage return and line feed as they come,
// no flow control (Ctrl-S cannot freeze the screen, and Ctrl-S and Ctrl-Q
// are keys like any other); Ctrl-C and Ctrl-Z still signal, without
// throwing away what is yet to be shown.
termios ProgramModes(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
  modes.c_lflag |= ISIG | NOFLSH;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

}  // namespace

// ---------------------------------------------------------------------------

struct TerminalBackend::State {
  bool open = false;
  termios saved_modes{};
  bool have_saved_modes = false;
  terminal_detail::TerminalSize size;
  Palette palette = Palette::kMonochrome;
  bool coloured = false;  // the terminal's colours are set at all
  std::optional<terminal_detail::ScreenEncoder> encoder;
  // The encoder's, also for what a signal sends.
  std::function<std::string(int, int)> cup;

  // The last screen the program presented, kept for redrawing after a
  // resize or a return from Ctrl-Z.
  std::array<uint16_t, kShownCells> presented{};
  bool have_presented = false;
  Console cursor;
  // The frame last shown, kept to be changed where the screen changed:
  // `in_frame` is the screen it shows, when `framed`.
  std::vector<ShownCell> frame;
  std::array<uint16_t, kShownCells> in_frame{};
  bool framed = false;
  std::vector<char> rows_as_before;  // for the encoder: rows `frame` kept as they were

  terminal_detail::ScreenPlace place;

  input_detail::InputDecoder decoder;
  terminal_detail::TerminalKeys keys;
  // When the terminal was last looked at for keys, and whether a frame has
  // been shown since.
  std::chrono::steady_clock::time_point looked;
  bool shown_since_look = true;

  bool start(std::string& error);
  void set_input_modes();
  void set_up_colours();
  // Everything painted anew: at the start, after a resize or Ctrl-Z.
  void layout();
  void show();

  // Whether bytes wait in the keys or the decoder for the rest of a
  // sequence.
  bool midway() const { return keys.partial() || decoder.rest_follows(); }
  // Hands out the keys that came; true if anything at all came. `ready`:
  // input is known to be there.
  bool drain(std::deque<Key>& out, bool ready);
  void deliver(std::deque<Key>& decoded, std::deque<Key>& out) const;
  // After a signal: the size may have changed, or the terminal may hold
  // anything after a return from Ctrl-Z.
  void refit(bool resized);
  enum class Wake { kInput, kSignal, kTimeout };
  Wake wait_for_input(int timeout_ms, const sigset_t& during);
};

// No locale is set: the encoder writes UTF-8 and the decoder reads it
// whatever the locale says, and loading one would only cost memory.
bool TerminalBackend::State::start(std::string& error) {
  const char* term = std::getenv("TERM");
  if (!terminal_detail::UseTerminalType(term, error)) return false;
  if (tcgetattr(STDIN_FILENO, &saved_modes) == 0) {
    have_saved_modes = true;
    terminal_signals::SaveModes(saved_modes);
  }
  terminal_signals::Install();
  open = true;
  size = terminal_detail::StartingSize();
  // Until the screen is laid out there is nowhere to leave the cursor.
  terminal_signals::SetRestoreBytes(terminal_detail::GiveBackBytes(""));
  set_input_modes();
  set_up_colours();
  keys = terminal_detail::TerminalKeys(terminal_detail::TerminfoKeySequences());
  WriteFrame(terminal_detail::TakeOverBytes(size.rows));
  terminal_detail::Capabilities caps = terminal_detail::ReadCapabilities(palette);
  cup = caps.cup;
  encoder.emplace(std::move(caps));
  layout();
  return true;
}

void TerminalBackend::State::set_input_modes() {
  // A return from Ctrl-Z brings back whatever modes were in force when it
  // came, these.
  if (have_saved_modes) {
    const termios modes = ProgramModes(saved_modes);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  }
  ResumeOutput();  // before the first write
}

void TerminalBackend::State::set_up_colours() {
  if (terminal_detail::ColourWanted(std::getenv("NO_COLOR")) && terminal_detail::HasColours()) {
    coloured = true;
    palette = terminal_detail::PaletteFor(terminal_detail::Number("colors"),
                                          terminal_detail::Number("pairs"));
  }
}

void TerminalBackend::State::layout() {
  place = terminal_detail::PlaceScreen(size.cols, size.rows);
  framed = false;  // the screen may stand elsewhere now
  PrepareGiveBackBytes(cup, size.rows);
  // The terminal may hold anything now; every cell is painted anew.
  encoder->reset(size.cols, size.rows);
  if (place.too_small || have_presented) show();
}

void TerminalBackend::State::show() {
  terminal_detail::CursorWish wish;
  const size_t cells = static_cast<size_t>(size.cols) * static_cast<size_t>(size.rows);
  const bool as_before = framed && !place.too_small && frame.size() == cells;
  rows_as_before.assign(static_cast<size_t>(size.rows), as_before ? 1 : 0);
  if (place.too_small) {
    frame = terminal_detail::SizeMessage(size.cols, size.rows, palette);
    framed = false;
  } else {
    if (!framed || frame.size() != cells) {
      // Around the 80 x 25 screen: black.
      const ShownCell black{U' ', terminal_detail::LookOf(0x00, palette)};
      frame.assign(cells, black);
    }
    for (int i = 0; i < kShownCells; ++i) {
      const uint16_t cell = presented[static_cast<size_t>(i)];
      // Most of a frame is the one before it.
      if (framed && cell == in_frame[static_cast<size_t>(i)]) continue;
      in_frame[static_cast<size_t>(i)] = cell;
      const int row = place.top + i / kColumns;
      rows_as_before[static_cast<size_t>(row)] = 0;
      const CellLook look = terminal_detail::LookOf(static_cast<uint8_t>(cell >> 8), palette);
      // An invisible character is the encoder's to turn into a blank.
      const char32_t ch = Cp866ToUnicode(static_cast<uint8_t>(cell & 0xFF));
      frame[terminal_detail::CellIndex(row, place.left + i % kColumns, size.cols)] =
          ShownCell{ch, look};
    }
    framed = true;
    wish.visible = cursor.cursor_visible && cursor.row >= 1 && cursor.row <= kScreenRows &&
                   cursor.col >= 1 && cursor.col <= kColumns;
    wish.row = place.top + cursor.row - 1;
    wish.col = place.left + cursor.col - 1;
  }
  // One write per frame.
  WriteFrame(encoder->encode(frame, wish, &rows_as_before));
  shown_since_look = true;
}

void TerminalBackend::State::deliver(std::deque<Key>& decoded, std::deque<Key>& out) const {
  for (Key& key : decoded) {
    // While the screen cannot be shown, only the way out is open.
    if (place.too_small && !IsF10(key)) continue;
    out.push_back(std::move(key));
  }
  decoded.clear();
}

bool TerminalBackend::State::drain(std::deque<Key>& out, bool ready) {
  std::deque<Key> decoded;
  bool came = false;
  for (;;) {
    if (!ready && !InputWithin(midway() ? kEscDelayMs : 0)) {
      if (keys.partial()) {
        keys.give_up(decoder, decoded);
        deliver(decoded, out);
        continue;
      }
      decoder.pause(decoded);
      deliver(decoded, out);
      return came;
    }
    ready = false;
    std::array<char, 512> bytes{};
    const ssize_t n = read(STDIN_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      decoder.pause(decoded);
      deliver(decoded, out);
      return came;
    }
    came = true;
    keys.feed(std::string_view(bytes.data(), static_cast<size_t>(n)), decoder, decoded);
    deliver(decoded, out);
    // Less than asked for: the terminal had no more, which is the pause
    // that ends a lone Esc or a sequence nobody knows.
    if (static_cast<size_t>(n) < bytes.size() && !midway()) {
      decoder.pause(decoded);
      deliver(decoded, out);
      return came;
    }
  }
}

void TerminalBackend::State::refit(bool resized) {
  if (terminal_detail::FitToTerminal(size) || resized) layout();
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
  if (timeout_ms == 0) {
    // Nothing sleeps here, so no signal can be missed: no mask to set.
    const bool resized = terminal_signals::TakeResize() | terminal_signals::TakeResume();
    if (resized) s.refit(true);
    const auto now = std::chrono::steady_clock::now();
    if (!s.shown_since_look && !s.midway() && now - s.looked < kLookEvery) return;
    s.looked = now;
    s.shown_since_look = false;
    s.drain(out, false);
    return;
  }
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
    // Keys come only with input, or from bytes waiting for the rest of
    // their sequence; input that came since the last look wakes ppoll at
    // once.
    const bool ready = woken == State::Wake::kInput;
    if (ready || s.midway()) {
      const bool came = s.drain(out, ready);
      // Input was announced, yet none came and the kernel holds none: the
      // end of input, which some systems report without a hang-up.
      if (ready && !came && NothingToRead()) terminal_signals::EndAsHangUp();
    }
    if (out.size() > before) break;
    int wait_ms = -1;
    if (timeout_ms > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      wait_ms = static_cast<int>(left.count());
    }
    woken = s.wait_for_input(wait_ms, outside);
  }
  s.looked = std::chrono::steady_clock::now();
  s.shown_since_look = false;
  sigprocmask(SIG_SETMASK, &outside, nullptr);
}

void TerminalBackend::beep() {
  if (!state_->open) return;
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
  reset += terminal_detail::HandBackBytes(s.size.rows, s.coloured);
  // A terminal that takes none of it is not waited for a second time.
  const bool taken =
      terminal_signals::WriteAll(STDOUT_FILENO, reset.data(), reset.size(), kCloseWriteLimitMs);
  // At once: waiting for the output to drain could wait for ever.
  if (s.have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &s.saved_modes);
  terminal_signals::ForgetRestore();
  terminal_signals::Uninstall();
  s.encoder.reset();
  terminal_detail::ForgetTerminalType();
  terminal_signals::WriteAll(STDOUT_FILENO, utf8.data(), utf8.size(),
                             taken ? kCloseWriteLimitMs : 0);
}

}  // namespace platform
