// Characters from the terminal as the program's keys, and the rule that
// swallows escape sequences nobody could name. Free of the terminal library
// so that it can be checked without a terminal.
#pragma once

#include <optional>
#include <string_view>

#include "platform/cp866.h"
#include "platform/keys.h"

namespace platform::terminal_detail {

// The key for one character the terminal sent, or nothing for a character
// the program has no use for. Letters typed in a Cyrillic layout come as
// Unicode and leave as their code page 866 codes.
inline std::optional<Key> KeyOfCharacter(char32_t ch) {
  switch (ch) {
    case U'\r':
    case U'\n':
      return PlainKey(kEnter);
    case 8:
    case 127:
      return PlainKey(kBackspace);
    case U'\t':
      return PlainKey(kTab);
    case 27:
      return PlainKey(kEsc);
    default:
      break;
  }
  if (ch >= 32 && ch < 127) return PlainKey(static_cast<uint8_t>(ch));
  if (ch >= 128) {
    // Codes below 128 outside printable ASCII are the glyphs of control
    // codes; typing such a glyph is not typing that control.
    const int code = UnicodeToCp866(ch);
    if (code >= 128) return PlainKey(static_cast<uint8_t>(code));
  }
  return std::nullopt;
}

// An Esc followed at once by one of these starts a control or SS3
// sequence.
inline bool StartsEscapeSequence(char32_t ch) { return ch == U'[' || ch == U'O'; }

// `tail` is what followed the Esc of a sequence the terminal library did
// not know, beginning with '[' or 'O'. True once it holds the whole
// sequence, so that nothing of it is left to arrive as stray characters.
inline bool EscapeSequenceComplete(std::u32string_view tail) {
  constexpr size_t kLongest = 32;  // no real sequence is longer; stop eating
  if (tail.size() < 2) return false;
  if (tail.size() >= kLongest) return true;
  if (tail[0] == U'O') return true;
  const char32_t last = tail.back();
  // The Linux console's function keys: Esc [ [ and one letter.
  if (tail[1] == U'[') return tail.size() >= 3;
  if (last >= 0x40 && last <= 0x7E) return true;
  // Parameters and intermediates continue the sequence; anything else
  // cannot belong to one.
  return !(last >= 0x20 && last <= 0x3F);
}

}  // namespace platform::terminal_detail
