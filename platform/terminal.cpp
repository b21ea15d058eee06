#include "platform/terminal.h"

// Wide-character curses; the only place in the program that knows it.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/cp866.h"
#include "platform/screen_encoder.h"
#include "platform/terminal_colours.h"
#include "platform/terminal_input.h"

namespace platform {
namespace {

using terminal_detail::CellLook;
using terminal_detail::Palette;
using terminal_detail::ShownCell;

constexpr int kShownCells = kScreenRows * kColumns;
// Esc must answer at once, yet the bytes of a key's sequence that follow
// an Esc arrive within a few milliseconds even over a network.
constexpr int kEscDelayMs = 25;

// ---------------------------------------------------------------------------
// Giving the terminal back from a signal handler. A handler can use nothing
// but write, tcsetattr and _exit, so everything it sends is prepared here
// while the terminal is opened.

struct SignalRestore {
  std::array<char, 512> bytes{};
  volatile sig_atomic_t length = 0;
  termios saved{};
  volatile sig_atomic_t have_saved = 0;
};

SignalRestore signal_restore;

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

void RestoreFromSignal() {
  const char* p = signal_restore.bytes.data();
  size_t left = static_cast<size_t>(signal_restore.length);
  while (left > 0) {
    const ssize_t n = write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (signal_restore.have_saved) tcsetattr(STDIN_FILENO, TCSANOW, &signal_restore.saved);
}

// Ctrl-Z: the terminal goes back to the shell as at the exit, and comes
// back as at the start; the next chance repaints every cell, since the
// screen may hold anything by then.
struct SuspendRestore {
  std::array<char, 256> leave{};
  volatile sig_atomic_t leave_length = 0;
  std::array<char, 256> back{};
  volatile sig_atomic_t back_length = 0;
  volatile sig_atomic_t resumed = 0;
};

SuspendRestore suspend_restore;

void WriteFromSignal(const char* p, size_t left) {
  while (left > 0) {
    const ssize_t n = write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

extern "C" void OnSuspendSignal(int) {
  const int saved_errno = errno;
  termios program{};
  const bool have_program = tcgetattr(STDIN_FILENO, &program) == 0;
  WriteFromSignal(suspend_restore.leave.data(), static_cast<size_t>(suspend_restore.leave_length));
  if (signal_restore.have_saved) tcsetattr(STDIN_FILENO, TCSADRAIN, &signal_restore.saved);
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
  raise(SIGTSTP);  // stops here until fg
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  if (have_program) tcsetattr(STDIN_FILENO, TCSADRAIN, &program);
  WriteFromSignal(suspend_restore.back.data(), static_cast<size_t>(suspend_restore.back_length));
  suspend_restore.resumed = 1;
  errno = saved_errno;
}

extern "C" void OnEndingSignal(int sig) {
  RestoreFromSignal();
  _exit(128 + sig);
}

extern "C" void OnCrashSignal(int sig) {
  RestoreFromSignal();
  // The handler was reset on entry and the signal is not blocked, so this
  // ends the program the way the signal would have, core dump included.
  raise(sig);
}

void InstallSignalHandlers() {
  auto install = [](int sig, void (*handler)(int), int flags) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
  };
  for (const int sig : kEndingSignals) install(sig, OnEndingSignal, 0);
  for (const int sig : kCrashSignals) install(sig, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
  // Ours rather than curses': it must reset the colours, which curses does
  // not know we set.
  install(SIGTSTP, OnSuspendSignal, 0);
}

void UninstallSignalHandlers() {
  auto reset = [](int sig) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == OnEndingSignal || old.sa_handler == OnCrashSignal ||
        old.sa_handler == OnSuspendSignal) {
      signal(sig, SIG_DFL);
    }
  };
  for (const int sig : kEndingSignals) reset(sig);
  for (const int sig : kCrashSignals) reset(sig);
  reset(SIGTSTP);
}

// A terminfo string without its padding ("$<5>"), which only tputs
// understands.
std::string WithoutPadding(const char* cap) {
  std::string out;
  for (const char* p = cap; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

bool HasCapability(const char* name) {
  const char* cap = tigetstr(name);
  return cap != nullptr && cap != reinterpret_cast<char*>(-1);
}

// The capability with its padding removed, or "" when the terminal lacks it.
std::string Capability(const char* name) {
  return HasCapability(name) ? WithoutPadding(tigetstr(name)) : std::string();
}

std::function<std::string(int)> WithOne(const char* name) {
  if (!HasCapability(name)) return {};
  return [cap = std::string(tigetstr(name))](int a) {
    const char* out = tiparm(cap.c_str(), a);
    return out == nullptr ? std::string() : WithoutPadding(out);
  };
}

bool Flag(const char* name) { return tigetflag(name) > 0; }

terminal_detail::Capabilities ReadCapabilities(Palette palette) {
  terminal_detail::Capabilities caps;
  const std::string cup = tigetstr("cup");
  caps.cup = [cup](int row, int col) {
    const char* out = tiparm(cup.c_str(), row, col);
    return out == nullptr ? std::string() : WithoutPadding(out);
  };
  caps.hpa = WithOne("hpa");
  caps.vpa = WithOne("vpa");
  caps.cuf = WithOne("cuf");
  caps.cub = WithOne("cub");
  caps.cud = WithOne("cud");
  caps.cuu = WithOne("cuu");
  caps.ech = WithOne("ech");
  if (HasCapability("rep")) {
    // The character goes in as one byte; a UTF-8 one takes its place.
    const std::string rep = tigetstr("rep");
    caps.rep = [rep](const std::string& utf8, int n) {
      const char* out = tiparm(rep.c_str(), 1, n);
      std::string s = out == nullptr ? std::string() : WithoutPadding(out);
      const size_t at = s.find('\x01');
      if (at == std::string::npos || s.find('\x01', at + 1) != std::string::npos) {
        std::string plain;
        for (int i = 0; i < n; ++i) plain += utf8;
        return plain;
      }
      return s.replace(at, 1, utf8);
    };
  }
  caps.clear = Capability("clear");
  caps.el = Capability("el");
  caps.cr = Capability("cr");
  caps.ind = Capability("ind");
  caps.cuf1 = Capability("cuf1");
  caps.cub1 = Capability("cub1");
  caps.sgr0 = Capability("sgr0");
  caps.bold = Capability("bold");
  caps.dim = Capability("dim");
  caps.blink = Capability("blink");
  caps.rev = Capability("rev");
  caps.civis = Capability("civis");
  caps.cnorm = Capability("cnorm");
  caps.smam = Capability("smam");
  caps.rmam = Capability("rmam");
  caps.bce = Flag("bce");
  caps.am = Flag("am");
  caps.xenl = Flag("xenl");
  caps.msgr = Flag("msgr");
  if (palette != Palette::kMonochrome) {
    caps.setaf = WithOne("setaf");
    caps.setab = WithOne("setab");
    if (!caps.setaf || !caps.setab) {
      // The older pair numbers colours in the text-mode order.
      auto setf = WithOne("setf");
      auto setb = WithOne("setb");
      if (setf && setb) {
        auto dos = [](int c) {
          return terminal_detail::kTerminalColourOfDos[static_cast<size_t>(c & 7)] + (c & 8);
        };
        caps.setaf = [setf, dos](int c) { return setf(dos(c)); };
        caps.setab = [setb, dos](int c) { return setb(dos(c)); };
      }
    }
    caps.colour = caps.setaf && caps.setab;
    const int ncv = tigetnum("ncv");
    if (ncv > 0) {
      // Bits as terminfo numbers them: reverse 4, blink 8, dim 16, bold 32.
      caps.ncv_reverse = (ncv & 4) != 0;
      caps.ncv_blink = (ncv & 8) != 0;
      caps.ncv_dim = (ncv & 16) != 0;
      caps.ncv_bold = (ncv & 32) != 0;
    }
  }
  return caps;
}

void WriteAll(std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void PrepareSuspendRestore(int lines) {
  auto keep = [](std::array<char, 256>& into, volatile sig_atomic_t& length, const std::string& bytes) {
    length = 0;
    const size_t n = std::min(bytes.size(), into.size());
    std::memcpy(into.data(), bytes.data(), n);
    length = static_cast<sig_atomic_t>(n);
  };
  // CAN first: the signal may have cut one of our sequences in half.
  std::string leave = "\x18";
  leave += Capability("sgr0") + Capability("op") + Capability("cnorm") + Capability("rmkx");
  if (HasCapability("rmcup")) {
    leave += Capability("rmcup");
  } else {
    // The shell goes on below our screen, which stays.
    const char* out = tiparm(tigetstr("cup"), std::max(lines - 1, 0), 0);
    if (out != nullptr) leave += WithoutPadding(out);
  }
  keep(suspend_restore.leave, suspend_restore.leave_length, leave);
  keep(suspend_restore.back, suspend_restore.back_length, Capability("smcup") + Capability("smkx"));
}

void PrepareSignalRestore() {
  // CAN first: a signal may have cut one of our sequences in half.
  std::string bytes = "\x18";
  for (const char* name : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) {
    if (HasCapability(name)) bytes += WithoutPadding(tigetstr(name));
  }
  signal_restore.length = 0;
  const size_t n = std::min(bytes.size(), signal_restore.bytes.size());
  std::memcpy(signal_restore.bytes.data(), bytes.data(), n);
  signal_restore.length = static_cast<sig_atomic_t>(n);
}

// ---------------------------------------------------------------------------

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

// Sequences that terminals send for these keys although the terminfo entry
// in use may name others: other emulators, the Linux console, tmux.
struct ExtraSequence {
  const char* text;
  int code;
};

const ExtraSequence kExtraSequences[] = {
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)},  {"\033[14~", KEY_F(4)},
    {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)},   {"\033[[D", KEY_F(4)},
    {"\033[[E", KEY_F(5)},  {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},
    {"\033OS", KEY_F(4)},   {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)},
    {"\033[19~", KEY_F(8)}, {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)}, {"\033[1~", KEY_HOME},
    {"\033[7~", KEY_HOME},  {"\033[H", KEY_HOME},   {"\033OH", KEY_HOME},    {"\033[4~", KEY_END},
    {"\033[8~", KEY_END},   {"\033[F", KEY_END},    {"\033OF", KEY_END},     {"\033[A", KEY_UP},
    {"\033OA", KEY_UP},     {"\033[B", KEY_DOWN},   {"\033OB", KEY_DOWN},    {"\033[C", KEY_RIGHT},
    {"\033OC", KEY_RIGHT},  {"\033[D", KEY_LEFT},   {"\033OD", KEY_LEFT},    {"\033[2~", KEY_IC},
    {"\033[3~", KEY_DC},    {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},  {"\033OM", KEY_ENTER},
};

std::optional<Key> KeyOfCode(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(10)) {
    return ExtendedKey(static_cast<uint8_t>(scan::kF1 + (code - KEY_F(1))));
  }
  switch (code) {
    case KEY_UP:
      return ExtendedKey(scan::kUp);
    case KEY_DOWN:
      return ExtendedKey(scan::kDown);
    case KEY_LEFT:
      return ExtendedKey(scan::kLeft);
    case KEY_RIGHT:
      return ExtendedKey(scan::kRight);
    case KEY_PPAGE:
    case KEY_A3:
      return ExtendedKey(scan::kPgUp);
    case KEY_NPAGE:
    case KEY_C3:
      return ExtendedKey(scan::kPgDn);
    // Find and Select sit where Home and End are on a VT220 keyboard.
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return ExtendedKey(scan::kHome);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return ExtendedKey(scan::kEnd);
    case KEY_IC:
      return ExtendedKey(scan::kIns);
    case KEY_DC:
      return ExtendedKey(scan::kDel);
    case KEY_ENTER:
      return PlainKey(kEnter);
    case KEY_BACKSPACE:
      return PlainKey(kBackspace);
    default:
      return std::nullopt;
  }
}

// Whether terminfo knows `term` and it can place the cursor; defined at the
// end of the file.
bool TerminalTypeUsable(const char* term, std::string& error);

bool IsF10(const Key& key) { return key == ExtendedKey(scan::kF10); }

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

  // The last screen the program presented, kept for redrawing after a
  // resize or a return from Ctrl-Z.
  std::array<uint16_t, kShownCells> presented{};
  bool have_presented = false;
  Console cursor;

  bool too_small = false;
  int top = 0;
  int left = 0;

  terminal_detail::InputDecoder decoder;

  bool start(std::string& error);
  void layout();
  void resume_if_back();
  void show();
  std::vector<ShownCell> size_message() const;

  Input next_input(int timeout_ms);
  void drain(std::deque<Key>& out);
  void deliver(std::deque<Key>& decoded, std::deque<Key>& out) const;
  bool wait_for_input(int timeout_ms, const sigset_t& during);
};

bool TerminalBackend::State::start(std::string& error) {
  if (!UseUtf8Characters()) {
    error = "no UTF-8 character set available (the C.UTF-8 locale is missing)";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set, so the terminal type is unknown";
    return false;
  }
  // Asked before curses starts, which would leave memory behind on failure.
  if (!TerminalTypeUsable(term, error)) return false;
  if (tcgetattr(STDIN_FILENO, &signal_restore.saved) == 0) signal_restore.have_saved = 1;
  // Before curses starts, so that it leaves these signals to us.
  InstallSignalHandlers();

  screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    error = std::string("cannot use the terminal \"") + term + "\"";
    UninstallSignalHandlers();
    return false;
  }
  open = true;
  PrepareSignalRestore();

  cbreak();  // signals from Ctrl-C and Ctrl-Z stay on
  noecho();
  nonl();
  set_escdelay(kEscDelayMs);
  input = newpad(1, 1);
  keypad(input, TRUE);
  intrflush(stdscr, FALSE);
  for (const auto& seq : kExtraSequences) define_key(seq.text, seq.code);
  // The program asks for no mouse reports; one that comes anyway must be
  // swallowed whole, which only the decoder can do.
  if (HasCapability("kmous")) define_key(tigetstr("kmous"), 0);

  if (has_colors() && start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS >= 16 * 8) {
      palette = Palette::kSixteen;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
      palette = Palette::kEight;
    }
  }
  // Curses has set the terminal's modes up (alternate screen, keypad);
  // the screen is ours to draw.
  encoder.emplace(ReadCapabilities(palette));
  layout();
  return true;
}

void TerminalBackend::State::layout() {
  too_small = COLS < kColumns || LINES < kScreenRows;
  top = std::max(0, (LINES - kScreenRows) / 2);
  left = std::max(0, (COLS - kColumns) / 2);
  PrepareSuspendRestore(LINES);
  // The terminal may hold anything now; every cell is painted anew.
  encoder->reset(COLS, LINES);
  if (too_small || have_presented) show();
}

void TerminalBackend::State::resume_if_back() {
  if (suspend_restore.resumed == 0) return;
  suspend_restore.resumed = 0;
  layout();
}

std::vector<ShownCell> TerminalBackend::State::size_message() const {
  const ShownCell black{U' ', terminal_detail::LookOf(0x00, palette)};
  std::vector<ShownCell> frame(static_cast<size_t>(COLS) * static_cast<size_t>(LINES), black);
  const std::u32string size = [] {
    std::u32string out;
    for (const char c : std::to_string(COLS)) out += static_cast<char32_t>(c);
    out += U'×';
    for (const char c : std::to_string(LINES)) out += static_cast<char32_t>(c);
    return out;
  }();
  const std::u32string words[] = {U"Нужно",  U"окно",     U"терминала", U"не", U"меньше", U"80×25,",
                                  U"сейчас", size + U".", U"F10",       U"-",  U"выход."};
  // Wrapped at word boundaries to whatever width there is.
  std::vector<std::u32string> lines(1);
  for (const auto& word : words) {
    std::u32string& line = lines.back();
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > COLS) {
      lines.emplace_back(word);
    } else {
      line += (line.empty() ? U"" : U" ") + word;
    }
  }
  const int first = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
  const CellLook look = terminal_detail::LookOf(0x0F, palette);
  for (size_t i = 0; i < lines.size() && first + static_cast<int>(i) < LINES; ++i) {
    const int width = std::min(static_cast<int>(lines[i].size()), COLS);
    const int from = std::max(0, (COLS - width) / 2);
    for (int x = 0; x < width; ++x) {
      frame[static_cast<size_t>((first + static_cast<int>(i)) * COLS + from + x)] =
          ShownCell{lines[i][static_cast<size_t>(x)], look};
    }
  }
  return frame;
}

void TerminalBackend::State::show() {
  terminal_detail::CursorWish wish;
  std::vector<ShownCell> frame;
  if (too_small) {
    frame = size_message();
  } else {
    // Around the 80 x 25 screen: black.
    const ShownCell black{U' ', terminal_detail::LookOf(0x00, palette)};
    frame.assign(static_cast<size_t>(COLS) * static_cast<size_t>(LINES), black);
    for (int i = 0; i < kShownCells; ++i) {
      const uint16_t cell = presented[static_cast<size_t>(i)];
      const CellLook look = terminal_detail::LookOf(static_cast<uint8_t>(cell >> 8), palette);
      const char32_t ch = look.blank ? U' ' : Cp866ToUnicode(static_cast<uint8_t>(cell & 0xFF));
      frame[static_cast<size_t>((top + i / kColumns) * COLS + left + i % kColumns)] = ShownCell{ch, look};
    }
    wish.visible = cursor.cursor_visible && cursor.row >= 1 && cursor.row <= kScreenRows &&
                   cursor.col >= 1 && cursor.col <= kColumns;
    wish.row = top + cursor.row - 1;
    wish.col = left + cursor.col - 1;
  }
  // One write per frame.
  WriteAll(encoder->encode(frame, wish));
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
    if (too_small && !IsF10(key)) continue;
    out.push_back(std::move(key));
  }
  decoded.clear();
}

void TerminalBackend::State::drain(std::deque<Key>& out) {
  resume_if_back();
  std::deque<Key> decoded;
  for (;;) {
    const Input in = next_input(decoder.rest_follows() ? kEscDelayMs : 0);
    if (in.kind == ERR) {
      decoder.pause(decoded);
      deliver(decoded, out);
      return;
    }
    if (in.kind == KEY_CODE_YES && in.code == KEY_RESIZE) {
      layout();
    } else if (in.kind == KEY_CODE_YES) {
      decoder.recognised(KeyOfCode(in.code), decoded);
    } else {
      decoder.byte(static_cast<uint8_t>(in.code), decoded);
    }
    deliver(decoded, out);
  }
}

bool TerminalBackend::State::wait_for_input(int timeout_ms, const sigset_t& during) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  const int n = ppoll(&fd, 1, timeout_ms < 0 ? nullptr : &limit, &during);
  if (n < 0) return errno == EINTR;  // a resize or a return from Ctrl-Z
  if (n > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (fd.revents & POLLIN) == 0) {
    // The terminal is gone; nobody is left to type a key.
    OnEndingSignal(SIGHUP);
  }
  return n > 0;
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
  if (suspend_restore.resumed != 0) {
    s.resume_if_back();  // paints this frame in full
    return;
  }
  if (s.too_small) return;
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
  for (;;) {
    s.drain(out);
    if (out.size() > before || timeout_ms == 0) break;
    int wait_ms = -1;
    if (timeout_ms > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      wait_ms = static_cast<int>(left.count());
    }
    s.wait_for_input(wait_ms, outside);
  }
  sigprocmask(SIG_SETMASK, &outside, nullptr);
}

void TerminalBackend::beep() {
  if (!state_->open) return;
  // Not curses' beep, which also resets the colours behind the encoder's back.
  const std::string bell = HasCapability("bel") ? Capability("bel") : Capability("flash");
  WriteAll(bell);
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
  std::string reset = Capability("sgr0") + Capability("op") + Capability("cnorm");
  if (!HasCapability("rmcup")) {
    // No alternate screen to leave: our screen would stay behind the text.
    reset += Capability("clear");
  }
  WriteAll(reset);
  endwin();  // modes, keypad and the normal screen come back
  signal_restore.length = 0;
  UninstallSignalHandlers();
  delwin(s.input);
  s.input = nullptr;
  delscreen(s.screen);
  s.screen = nullptr;
  s.encoder.reset();
  WriteAll(utf8);
}

}  // namespace platform

// <term.h> turns every capability name (lines, columns, cursor_visible...)
// into a macro, so it comes after everything else.
#include <term.h>

namespace platform {
namespace {

bool TerminalTypeUsable(const char* term, std::string& error) {
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    error = status == -1 ? std::string("the terminfo database cannot be found")
                         : std::string("unknown terminal type \"") + term + "\"";
    return false;
  }
  const bool places_cursor = HasCapability("cup");
  del_curterm(cur_term);
  if (!places_cursor) {
    error = std::string("the terminal \"") + term + "\" cannot place the cursor";
    return false;
  }
  return true;
}

}  // namespace
}  // namespace platform
