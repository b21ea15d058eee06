#include "platform/terminal/terminal_keys.h"

#include <curses.h>

#include "platform/terminal/terminfo.h"

namespace platform::terminal_detail {
namespace {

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

}  // namespace

void TerminalKeys::define() {
  for (const auto& seq : kExtraSequences) define_key(seq.text, seq.code);
  // The program asks for no mouse reports; one that comes anyway must be
  // swallowed whole, which only the decoder can do.
  if (HasCapability("kmous")) define_key(tigetstr("kmous"), 0);
  define_keypad();
}

void TerminalKeys::define_keypad() {
  keypad_codes_.clear();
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
    if (keypad_code) keypad_codes_.emplace_back(code, k.ch);
  }
}

std::optional<Key> TerminalKeys::of_code(int code) const {
  for (const auto& [keypad_code, ch] : keypad_codes_) {
    if (keypad_code == code) return PlainKey(ch);
  }
  return KeyOfCode(code);
}

}  // namespace platform::terminal_detail
