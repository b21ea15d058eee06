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
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cp866.h"
#include "platform/screen_encoder.h"
#include "platform/terminal_colours.h"
#include "platform/terminal_input.h"
#include "platform/terminal_signals.h"

namespace platform {
namespace {

using terminal_detail::CellLook;
using terminal_detail::Palette;
using terminal_detail::ShownCell;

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
  // terminfo answers (char*)-1 for a name that is not a string capability.
  const char* cap = tigetstr(name);
  return cap != nullptr && reinterpret_cast<std::intptr_t>(cap) != -1;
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

// Colours, attributes and cursor as the shell expects them; every way out
// starts with these.
std::string ShellLook() { return Capability("sgr0") + Capability("op") + Capability("cnorm"); }

// The terminal given back from a signal handler (an ending signal or
// Ctrl-Z), where curses cannot be asked to do it: also the keypad and the
// normal screen. Without an alternate screen, `or_else` instead.
std::string GiveBackBytes(std::string_view or_else) {
  // CAN first: a signal may have cut one of our sequences in half.
  std::string bytes = "\x18" + ShellLook() + Capability("rmkx");
  bytes += HasCapability("rmcup") ? Capability("rmcup") : std::string(or_else);
  return bytes;
}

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

// A frame waits for the terminal as long as it takes, as curses' output did.
void WriteFrame(std::string_view bytes) {
  terminal_signals::WriteAll(STDOUT_FILENO, bytes.data(), bytes.size(), terminal_signals::kNoLimit);
}

// What a signal sends: the terminal given to the shell as at the exit, and
// after Ctrl-Z taken back as at the start. Without an alternate screen ours
// stays, and the shell goes on below it.
void PrepareGiveBackBytes(const std::function<std::string(int, int)>& cup, int lines) {
  const std::string leave = GiveBackBytes(cup(std::max(lines - 1, 0), 0));
  terminal_signals::SetRestoreBytes(leave);
  terminal_signals::SetSuspendBytes(leave, Capability("smcup") + Capability("smkx"));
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
    {"kpZRO", '0'}, {"kc1", '1'},   {"kc2", '2'},   {"kc3", '3'},       {"kb1", '4'},
    {"kb2", '5'},   {"kp5", '5'},   {"kb3", '6'},   {"ka1", '7'},       {"ka2", '8'},
    {"ka3", '9'},   {"kpDP", '.'},  {"kpDOT", '.'}, {"kpCMA", ','},     {"kpADD", '+'},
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
  // Everything painted anew: at the start, after a resize or Ctrl-Z.
  void layout();
  void show();
  std::vector<ShownCell> size_message() const;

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
    error =
        "TERM is too long to be a terminal type (" + std::to_string(std::strlen(term)) + " bytes)";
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
  // Until the screen is laid out there is nowhere to leave the cursor.
  terminal_signals::SetRestoreBytes(GiveBackBytes(""));
  set_input_modes();
  set_up_colours();
  // Curses has set the terminal's modes up (alternate screen, keypad);
  // the screen is ours to draw.
  terminal_detail::Capabilities caps = ReadCapabilities(palette);
  cup = caps.cup;
  encoder.emplace(std::move(caps));
  fit_to_terminal();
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
    const bool keypad_code = code > KEY_MAX || code == KEY_A1 || code == KEY_A3 || code == KEY_B2 ||
                             code == KEY_C1 || code == KEY_C3;
    if (keypad_code) keypad_codes.emplace_back(code, k.ch);
  }
}

std::optional<Key> TerminalBackend::State::key_of_code(int code) const {
  for (const auto& [keypad_code, ch] : keypad_codes) {
    if (keypad_code == code) return PlainKey(ch);
  }
  return KeyOfCode(code);
}

void TerminalBackend::State::layout() {
  too_small = COLS < kColumns || LINES < kScreenRows;
  top = std::max(0, (LINES - kScreenRows) / 2);
  left = std::max(0, (COLS - kColumns) / 2);
  PrepareGiveBackBytes(cup, LINES);
  // The terminal may hold anything now; every cell is painted anew.
  encoder->reset(COLS, LINES);
  if (too_small || have_presented) show();
}

namespace {

// Where (row, col) of the terminal is in a frame of the whole terminal.
size_t CellOfTerminal(int row, int col) {
  return static_cast<size_t>(row) * static_cast<size_t>(COLS) + static_cast<size_t>(col);
}

}  // namespace

std::vector<ShownCell> TerminalBackend::State::size_message() const {
  const ShownCell black{U' ', terminal_detail::LookOf(0x00, palette)};
  std::vector<ShownCell> frame(static_cast<size_t>(COLS) * static_cast<size_t>(LINES), black);
  std::vector<std::u32string> words = {U"Нужно", U"окно",   U"терминала",
                                       U"не",    U"меньше", U"80×25,"};
  if (SizeWithinLimits()) {
    std::u32string size;
    for (const char c : std::to_string(COLS)) size += static_cast<char32_t>(c);
    size += U'×';
    for (const char c : std::to_string(LINES)) size += static_cast<char32_t>(c);
    words.insert(words.end(), {U"сейчас", size + U"."});
  } else {
    // Curses has taken terminfo's size, which is not the window's.
    words.insert(words.end(), {U"размер", U"окна", U"неизвестен."});
  }
  words.insert(words.end(), {U"F10", U"-", U"выход."});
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
      frame[CellOfTerminal(first + static_cast<int>(i), from + x)] =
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
      // An invisible character is the encoder's to turn into a blank.
      const char32_t ch = Cp866ToUnicode(static_cast<uint8_t>(cell & 0xFF));
      frame[CellOfTerminal(top + i / kColumns, left + i % kColumns)] = ShownCell{ch, look};
    }
    wish.visible = cursor.cursor_visible && cursor.row >= 1 && cursor.row <= kScreenRows &&
                   cursor.col >= 1 && cursor.col <= kColumns;
    wish.row = top + cursor.row - 1;
    wish.col = left + cursor.col - 1;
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
  if (fit_to_terminal() || resized) layout();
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
  std::string reset = ShellLook();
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
