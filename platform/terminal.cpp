#include "platform/terminal.h"

// Wide-character curses; the only place in the program that knows it.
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
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cp866.h"
#include "platform/terminal_colours.h"
#include "platform/terminal_input.h"
#include "platform/terminal_signals.h"

namespace platform {
namespace {

using terminal_detail::CellLook;
using terminal_detail::Palette;

constexpr int kShownCells = kScreenRows * kColumns;
// Esc must answer at once, yet the bytes of a key's sequence that follow
// an Esc arrive within a few milliseconds even over a network.
constexpr int kEscDelayMs = 25;
// curses counts rows and columns in 16 bits and keeps several cells for
// each one of the terminal; a terminal larger than this is used in its
// top-left part, the screen centred there.
constexpr int kLargestColumns = 1024;
constexpr int kLargestRows = 512;
constexpr size_t kLongestTerminalName = 255;  // NAME_MAX
// The line left on the normal screen may wait for a slow terminal, not for
// one that is gone.
constexpr int kCloseWriteLimitMs = 2000;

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

// What a signal handler sends to give the terminal back.
std::string RestoreBytes() {
  // CAN first: a signal may have cut one of our sequences in half.
  std::string bytes = "\x18";
  for (const char* name : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) {
    if (HasCapability(name)) bytes += WithoutPadding(tigetstr(name));
  }
  return bytes;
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

// The numeric keypad by its terminfo names. In application mode each key
// sends a sequence of its own; it stands for the character printed on it,
// as with NumLock on. Terminals whose entry lacks the names send the
// sequences the decoder knows.
struct KeypadName {
  const char* name;
  uint8_t ch;
};

const KeypadName kKeypadNames[] = {
    {"kpZRO", '0'}, {"kc1", '1'},   {"kc2", '2'},   {"kc3", '3'},   {"kb1", '4'},
    {"kb2", '5'},   {"kp5", '5'},   {"kb3", '6'},   {"ka1", '7'},   {"ka2", '8'},
    {"ka3", '9'},   {"kpDP", '.'},  {"kpDOT", '.'}, {"kpCMA", ','}, {"kpADD", '+'},
    {"kpSUB", '-'}, {"kpMUL", '*'}, {"kpDIV", '/'}, {"kEnter", kEnter},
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
      return ExtendedKey(scan::kPgUp);
    case KEY_NPAGE:
      return ExtendedKey(scan::kPgDn);
    // Find and Select sit where Home and End are on a VT220 keyboard.
    case KEY_HOME:
    case KEY_FIND:
      return ExtendedKey(scan::kHome);
    case KEY_END:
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

struct TerminalSize {
  int rows = 0;
  int cols = 0;
};

// The terminal's size as far as curses can take it; nothing when the
// terminal tells none.
std::optional<TerminalSize> SizeWithinLimits() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return TerminalSize{std::min<int>(size.ws_row, kLargestRows),
                      std::min<int>(size.ws_col, kLargestColumns)};
}

// newterm, starting from a size curses can hold. It reads the size from
// the terminal, unless LINES and COLUMNS say otherwise, and a size too
// large would be its end; so they say it for the call, and are then put
// back as they were. Later sizes reach curses through fit_to_terminal.
SCREEN* NewTermWithinLimits() {
  const std::optional<TerminalSize> size = SizeWithinLimits();
  struct Variable {
    const char* name;
    int value;
    std::optional<std::string> before;
  };
  std::array<Variable, 2> variables = {Variable{"LINES", size ? size->rows : 0, std::nullopt},
                                       Variable{"COLUMNS", size ? size->cols : 0, std::nullopt}};
  for (Variable& v : variables) {
    if (const char* before = std::getenv(v.name)) v.before = before;
    if (size) setenv(v.name, std::to_string(v.value).c_str(), 1);
  }
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  for (const Variable& v : variables) {
    if (v.before) {
      setenv(v.name, v.before->c_str(), 1);
    } else {
      unsetenv(v.name);
    }
  }
  return screen;
}

bool IsF10(const Key& key) { return key == ExtendedKey(scan::kF10); }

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
  // would refresh it, and only present() may paint.
  WINDOW* input = nullptr;
  bool open = false;
  Palette palette = Palette::kMonochrome;

  // The last screen the program presented, kept for redrawing after a
  // resize; `drawn` is what stands in the curses window now.
  std::array<uint16_t, kShownCells> presented{};
  std::array<uint16_t, kShownCells> drawn{};
  bool have_presented = false;
  bool drawn_valid = false;
  Console cursor;
  int shown_cursor = -1;  // curs_set state sent last

  bool too_small = false;
  int top = 0;
  int left = 0;

  terminal_detail::InputDecoder decoder;
  // The codes curses gives the keypad's keys, with their characters.
  std::vector<std::pair<int, uint8_t>> keypad_codes;

  bool start(std::string& error);
  void set_input_modes();
  void set_up_colours();
  // Tells curses the terminal's size, within what it can hold; true when
  // that changed.
  bool fit_to_terminal();
  void define_keypad();
  std::optional<Key> key_of_code(int code) const;
  short pair_of(const CellLook& look) const {
    return static_cast<short>(palette == Palette::kMonochrome ? 0 : ColourPairOf(look, palette));
  }
  void layout(bool after_resize);
  void draw_cells();
  void draw_cell(int index, uint16_t cell);
  void draw_size_message();
  void place_cursor();
  void set_cursor_shown(bool shown);
  void update();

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
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set, so the terminal type is unknown";
    return false;
  }
  // A terminal type names a file of the terminfo database.
  if (std::strlen(term) > kLongestTerminalName) {
    error = "TERM is too long to be a terminal type (" + std::to_string(std::strlen(term)) +
            " bytes)";
    return false;
  }
  // Asked before curses starts, which would leave memory behind on failure.
  if (!TerminalTypeUsable(term, error)) return false;
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) == 0) terminal_signals::SaveModes(modes);
  // Before curses starts, so that it leaves these signals to us.
  terminal_signals::Install();
  screen = NewTermWithinLimits();
  if (screen == nullptr) {
    error = std::string("cannot use the terminal \"") + term + "\"";
    terminal_signals::Uninstall();
    terminal_signals::ForgetRestore();
    return false;
  }
  open = true;
  terminal_signals::SetRestoreBytes(RestoreBytes());
  set_input_modes();
  set_up_colours();
  set_cursor_shown(false);
  fit_to_terminal();
  layout(false);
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
  set_escdelay(kEscDelayMs);
  input = newpad(1, 1);
  keypad(input, TRUE);
  intrflush(stdscr, FALSE);
  for (const auto& seq : kExtraSequences) define_key(seq.text, seq.code);
  // The program asks for no mouse reports; one that comes anyway must be
  // swallowed whole, which only the decoder can do.
  if (HasCapability("kmous")) define_key(tigetstr("kmous"), 0);
  define_keypad();
}

void TerminalBackend::State::set_up_colours() {
  if (terminal_detail::ColourWanted(std::getenv("NO_COLOR")) && has_colors() &&
      start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS >= 16 * 8) {
      palette = Palette::kSixteen;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
      palette = Palette::kEight;
    }
  }
  if (palette != Palette::kMonochrome) {
    const int colours = palette == Palette::kSixteen ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < colours; ++fg) {
        const int pair = ColourPairOf(CellLook{.fg = fg, .bg = bg}, palette);
        if (pair != 0) {
          init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
        }
      }
    }
  }
  // Around the 80 x 25 screen and under the size message: black.
  const CellLook black = terminal_detail::LookOf(0x00, palette);
  cchar_t blank;
  const wchar_t space[] = {L' ', L'\0'};
  setcchar(&blank, space, A_NORMAL, pair_of(black), nullptr);
  wbkgrndset(stdscr, &blank);
}

bool TerminalBackend::State::fit_to_terminal() {
  const std::optional<TerminalSize> size = SizeWithinLimits();
  if (!size || (size->rows == LINES && size->cols == COLS)) return false;
  resizeterm(size->rows, size->cols);
  return true;
}

void TerminalBackend::State::define_keypad() {
  keypad_codes.clear();
  int spare = KEY_MAX + 1;
  for (const KeypadName& k : kKeypadNames) {
    if (!HasCapability(k.name)) continue;
    const char* sequence = tigetstr(k.name);
    int code = key_defined(sequence);
    if (code == 0) {
      // Known to terminfo, yet not bound to a key: bind it to a code of
      // our own that no key of this terminal uses.
      while (has_key(spare)) ++spare;
      code = spare++;
      if (define_key(sequence, code) != OK) continue;
    }
    // A sequence that is also a key of its own (Home, Enter) stays that
    // key: the terminal cannot tell the two apart.
    const bool keypad_code = code > KEY_MAX || code == KEY_A1 || code == KEY_A3 ||
                             code == KEY_B2 || code == KEY_C1 || code == KEY_C3;
    if (keypad_code) keypad_codes.emplace_back(code, k.ch);
  }
}

std::optional<Key> TerminalBackend::State::key_of_code(int code) const {
  for (const auto& [keypad_code, ch] : keypad_codes) {
    if (keypad_code == code) return PlainKey(ch);
  }
  return KeyOfCode(code);
}

void TerminalBackend::State::set_cursor_shown(bool shown) {
  const int want = shown ? 1 : 0;
  if (shown_cursor == want) return;
  curs_set(want);
  leaveok(stdscr, shown ? FALSE : TRUE);
  shown_cursor = want;
}

void TerminalBackend::State::layout(bool after_resize) {
  too_small = COLS < kColumns || LINES < kScreenRows;
  top = std::max(0, (LINES - kScreenRows) / 2);
  left = std::max(0, (COLS - kColumns) / 2);
  werase(stdscr);
  drawn_valid = false;
  if (too_small) {
    draw_size_message();
  } else if (have_presented) {
    draw_cells();
  }
  // After a resize the terminal may hold anything; paint every cell anew.
  if (after_resize) clearok(curscr, TRUE);
  update();
}

void TerminalBackend::State::draw_size_message() {
  const std::wstring size = std::to_wstring(COLS) + L"×" + std::to_wstring(LINES);
  const std::wstring words[] = {L"Нужно",  L"окно",     L"терминала", L"не", L"меньше", L"80×25,",
                                L"сейчас", size + L".", L"F10",       L"-",  L"выход."};
  // Wrapped at word boundaries to whatever width there is.
  std::vector<std::wstring> lines(1);
  for (const auto& word : words) {
    std::wstring& line = lines.back();
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > COLS) {
      lines.emplace_back(word);
    } else {
      line += (line.empty() ? L"" : L" ") + word;
    }
  }
  const int first = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
  const CellLook look = terminal_detail::LookOf(0x0F, palette);
  const short pair = pair_of(look);
  wattr_set(stdscr, look.bold ? A_BOLD : A_NORMAL, pair, nullptr);
  for (size_t i = 0; i < lines.size() && first + static_cast<int>(i) < LINES; ++i) {
    const int width = static_cast<int>(lines[i].size());
    mvwaddnwstr(stdscr, first + static_cast<int>(i), std::max(0, (COLS - width) / 2),
                lines[i].c_str(), std::min(width, COLS));
  }
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
}

void TerminalBackend::State::draw_cell(int index, uint16_t cell) {
  const CellLook look = terminal_detail::LookOf(static_cast<uint8_t>(cell >> 8), palette);
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.dim) attrs |= A_DIM;
  if (look.blink) attrs |= A_BLINK;
  if (look.reverse) attrs |= A_REVERSE;
  const wchar_t text[] = {
      look.blank ? L' ' : static_cast<wchar_t>(Cp866ToUnicode(static_cast<uint8_t>(cell & 0xFF))),
      L'\0'};
  cchar_t shown;
  setcchar(&shown, text, attrs, pair_of(look), nullptr);
  // The bottom-right cell reports an error (the cursor cannot move on), yet
  // is written.
  mvwadd_wch(stdscr, top + index / kColumns, left + index % kColumns, &shown);
}

void TerminalBackend::State::draw_cells() {
  for (int i = 0; i < kShownCells; ++i) {
    if (drawn_valid && drawn[i] == presented[i]) continue;
    draw_cell(i, presented[i]);
    drawn[i] = presented[i];
  }
  drawn_valid = true;
}

void TerminalBackend::State::place_cursor() {
  const bool shown = !too_small && cursor.cursor_visible && cursor.row >= 1 &&
                     cursor.row <= kScreenRows && cursor.col >= 1 && cursor.col <= kColumns;
  if (shown) wmove(stdscr, top + cursor.row - 1, left + cursor.col - 1);
  set_cursor_shown(shown);
}

void TerminalBackend::State::update() {
  place_cursor();
  wnoutrefresh(stdscr);
  doupdate();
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
      decoder.recognised(key_of_code(in.code), decoded);
    } else {
      decoder.byte(static_cast<uint8_t>(in.code), decoded);
    }
    deliver(decoded, out);
  }
}

void TerminalBackend::State::refit(bool resized) {
  if (fit_to_terminal() || resized) layout(true);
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
  if (s.too_small) return;
  s.draw_cells();
  s.update();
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
    const bool resized = terminal_signals::TakeResize();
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
  if (state_->open) ::beep();
}

void TerminalBackend::pace(std::chrono::microseconds delay) {
  // Keys typed meanwhile wait in the terminal's input buffer.
  std::this_thread::sleep_for(delay);
}

void TerminalBackend::close(std::string_view utf8) {
  State& s = *state_;
  if (!s.open) return;
  s.open = false;
  if (!HasCapability("rmcup")) {
    // No alternate screen to leave: our screen would stay behind the text.
    cchar_t blank;
    const wchar_t space[] = {L' ', L'\0'};
    setcchar(&blank, space, A_NORMAL, 0, nullptr);
    wbkgrndset(stdscr, &blank);
    werase(stdscr);
    wnoutrefresh(stdscr);
    doupdate();
  }
  endwin();  // modes, cursor and the normal screen come back
  terminal_signals::ForgetRestore();
  terminal_signals::Uninstall();
  delwin(s.input);
  s.input = nullptr;
  delscreen(s.screen);
  s.screen = nullptr;
  terminal_signals::WriteAll(STDOUT_FILENO, utf8.data(), utf8.size(), kCloseWriteLimitMs);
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
