#include "platform/terminal/terminal_keys.h"

#include <algorithm>
#include <utility>

#include "platform/terminal/terminfo.h"

namespace platform::terminal_detail {
namespace {

Key F(int n) { return ExtendedKey(static_cast<uint8_t>(scan::kF1 + (n - 1))); }

// Sequences that terminals send for these keys although the terminfo entry
// in use may name others: other emulators, the Linux console, tmux.
const std::pair<const char*, Key> kExtraSequences[] = {
    {"\033[11~", F(1)},
    {"\033[12~", F(2)},
    {"\033[13~", F(3)},
    {"\033[14~", F(4)},
    {"\033[[A", F(1)},
    {"\033[[B", F(2)},
    {"\033[[C", F(3)},
    {"\033[[D", F(4)},
    {"\033[[E", F(5)},
    {"\033OP", F(1)},
    {"\033OQ", F(2)},
    {"\033OR", F(3)},
    {"\033OS", F(4)},
    {"\033[15~", F(5)},
    {"\033[17~", F(6)},
    {"\033[18~", F(7)},
    {"\033[19~", F(8)},
    {"\033[20~", F(9)},
    {"\033[21~", F(10)},
    {"\033[1~", ExtendedKey(scan::kHome)},
    {"\033[7~", ExtendedKey(scan::kHome)},
    {"\033[H", ExtendedKey(scan::kHome)},
    {"\033OH", ExtendedKey(scan::kHome)},
    {"\033[4~", ExtendedKey(scan::kEnd)},
    {"\033[8~", ExtendedKey(scan::kEnd)},
    {"\033[F", ExtendedKey(scan::kEnd)},
    {"\033OF", ExtendedKey(scan::kEnd)},
    {"\033[A", ExtendedKey(scan::kUp)},
    {"\033OA", ExtendedKey(scan::kUp)},
    {"\033[B", ExtendedKey(scan::kDown)},
    {"\033OB", ExtendedKey(scan::kDown)},
    {"\033[C", ExtendedKey(scan::kRight)},
    {"\033OC", ExtendedKey(scan::kRight)},
    {"\033[D", ExtendedKey(scan::kLeft)},
    {"\033OD", ExtendedKey(scan::kLeft)},
    {"\033[2~", ExtendedKey(scan::kIns)},
    {"\033[3~", ExtendedKey(scan::kDel)},
    {"\033[5~", ExtendedKey(scan::kPgUp)},
    {"\033[6~", ExtendedKey(scan::kPgDn)},
    {"\033OM", PlainKey(kEnter)},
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

// The corner and centre keys terminfo names among its own keys.
bool IsKeypadCapability(const std::string& name) {
  return name == "ka1" || name == "ka3" || name == "kb2" || name == "kc1" || name == "kc3";
}

// The program's key for a key capability of terminfo.
std::optional<Key> KeyOfCapability(const std::string& name) {
  for (int n = 1; n <= 10; ++n) {
    if (name == "kf" + std::to_string(n)) return F(n);
  }
  const std::pair<const char*, Key> named[] = {
      {"kcuu1", ExtendedKey(scan::kUp)},
      {"kcud1", ExtendedKey(scan::kDown)},
      {"kcub1", ExtendedKey(scan::kLeft)},
      {"kcuf1", ExtendedKey(scan::kRight)},
      {"kpp", ExtendedKey(scan::kPgUp)},
      {"knp", ExtendedKey(scan::kPgDn)},
      // Find and Select sit where Home and End are on a VT220 keyboard.
      {"khome", ExtendedKey(scan::kHome)},
      {"kfnd", ExtendedKey(scan::kHome)},
      {"kend", ExtendedKey(scan::kEnd)},
      {"kslt", ExtendedKey(scan::kEnd)},
      {"kich1", ExtendedKey(scan::kIns)},
      {"kdch1", ExtendedKey(scan::kDel)},
      {"kent", PlainKey(kEnter)},
      {"kbs", PlainKey(kBackspace)},
  };
  for (const auto& [cap, key] : named) {
    if (name == cap) return key;
  }
  return std::nullopt;
}

}  // namespace

std::vector<KeySequence> TerminfoKeySequences() {
  std::vector<KeySequence> sequences;
  std::vector<std::string> names;  // the capability of each sequence
  auto known = [&](const std::string& bytes) {
    return std::find_if(sequences.begin(), sequences.end(),
                        [&](const KeySequence& s) { return s.bytes == bytes; });
  };
  // The entry's own first: where another terminal's sequence is the same,
  // the entry says what it means.
  for (const std::string& name : KeyCapabilityNames()) {
    const std::string bytes = Capability(name.c_str());
    if (bytes.empty() || known(bytes) != sequences.end()) continue;
    sequences.push_back({bytes, KeyOfCapability(name)});
    names.push_back(name);
  }
  for (const auto& [bytes, key] : kExtraSequences) {
    if (known(bytes) == sequences.end()) {
      sequences.push_back({bytes, key});
      names.emplace_back();
    }
  }
  for (const KeypadName& k : kKeypadNames) {
    const std::string bytes = Capability(k.name);
    if (bytes.empty()) continue;
    const auto at = known(bytes);
    if (at == sequences.end()) {
      sequences.push_back({bytes, PlainKey(k.ch)});
      names.emplace_back(k.name);
    } else if (IsKeypadCapability(names[static_cast<size_t>(at - sequences.begin())])) {
      at->key = PlainKey(k.ch);
    }
    // A sequence that is also a key of its own (Home, Enter) stays that
    // key: the terminal cannot tell the two apart.
  }
  return sequences;
}

TerminalKeys::TerminalKeys(std::vector<KeySequence> sequences) : sequences_(std::move(sequences)) {}

void TerminalKeys::feed(std::string_view bytes, input_detail::InputDecoder& decoder,
                        std::deque<Key>& out) {
  held_.append(bytes);
  match(decoder, out);
}

void TerminalKeys::give_up(input_detail::InputDecoder& decoder, std::deque<Key>& out) {
  if (held_.empty()) return;
  decoder.byte(static_cast<uint8_t>(held_.front()), out);
  held_.erase(0, 1);
  match(decoder, out);
}

void TerminalKeys::match(input_detail::InputDecoder& decoder, std::deque<Key>& out) {
  while (!held_.empty()) {
    const std::string_view rest = held_;
    // The shortest sequence that the bytes begin with is the key; another
    // one they might still become keeps them waiting.
    const KeySequence* whole = nullptr;
    bool may_become = false;
    for (const KeySequence& s : sequences_) {
      if (rest.starts_with(s.bytes)) {
        if (whole == nullptr || s.bytes.size() < whole->bytes.size()) whole = &s;
      } else if (std::string_view(s.bytes).starts_with(rest)) {
        may_become = true;
      }
    }
    if (whole != nullptr) {
      decoder.recognised(whole->key, out);
      held_.erase(0, whole->bytes.size());
    } else if (may_become) {
      return;
    } else {
      decoder.byte(static_cast<uint8_t>(held_.front()), out);
      held_.erase(0, 1);
    }
  }
}

}  // namespace platform::terminal_detail
