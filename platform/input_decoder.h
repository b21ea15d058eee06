// Characters as the program's keys, and the rules that swallow escape
// sequences nobody could name: the decoder behind both backends, the
// terminal's bytes and the characters of the page's keys alike. Free of
// the terminal library and the browser so that it can be checked without
// either.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/cp866.h"
#include "platform/keys.h"

namespace platform::input_detail {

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

// The key that the numeric keypad in application mode sends as Esc O and
// `final`, or nothing for another final character. Each key stands for
// the character printed on it, as with NumLock on.
inline std::optional<Key> KeyOfKeypad(char32_t final) {
  if (final >= U'p' && final <= U'y') return PlainKey(static_cast<uint8_t>('0' + (final - U'p')));
  switch (final) {
    case U'n':
      return PlainKey('.');
    case U'l':
      return PlainKey(',');
    case U'm':
      return PlainKey('-');
    case U'k':
      return PlainKey('+');
    case U'j':
      return PlainKey('*');
    case U'o':
      return PlainKey('/');
    case U'X':
      return PlainKey('=');
    case U'M':
      return PlainKey(kEnter);
    default:
      return std::nullopt;
  }
}

// What comes after the terminal library: it names the keys it knows and
// hands every other character over one by one. An Esc it hands over may
// start a sequence it did not know (another terminal's key, a mouse
// report, a reply meant for another program), and nothing of such a
// sequence may reach the program as keys. The rest of a sequence follows
// its start within milliseconds, so a pause in the input ends whatever
// was begun; no length limit is needed, and none could be right.
class InputDecoder {
 public:
  // A byte the terminal library did not make into a key. Bytes make UTF-8
  // characters; a broken or overlong one is dropped, and the byte that
  // broke it counts on its own, so that an Esc after it still starts its
  // sequence.
  void byte(uint8_t b, std::deque<Key>& out) {
    if (utf8_left_ > 0 && (b & 0xC0) == 0x80) {
      utf8_ = utf8_ << 6 | (b & 0x3F);
      if (--utf8_left_ == 0 && Utf8Valid(utf8_, utf8_length_)) character(utf8_, out);
      return;
    }
    utf8_left_ = 0;  // whatever was begun is broken
    if (b < 0x80) {
      character(b, out);
    } else if (b >= 0xC2 && b <= 0xF4) {
      utf8_length_ = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      utf8_left_ = utf8_length_ - 1;
      utf8_ = b & (0x7F >> utf8_length_);
    }
    // A stray continuation byte, C0, C1 or F5-FF: no character at all.
  }

  // A character the terminal library did not make into a key.
  void character(char32_t ch, std::deque<Key>& out) {
    switch (state_) {
      case State::kText:
        text(ch, out);
        return;
      case State::kAfterEsc:
        after_esc(ch, out);
        return;
      case State::kControl:
        control(ch, out);
        return;
      case State::kLinuxKey:
      case State::kSs3:
        final_of_short_sequence(ch, out);
        return;
      case State::kMouse:
        mouse_report(ch, out);
        return;
      case State::kString:
      case State::kStringEsc:
        string_reply(ch, out);
        return;
    }
  }

  void control(char32_t ch, std::deque<Key>& out) {
    if (ch == U'[' && count_ == 0) {
      state_ = State::kLinuxKey;  // the Linux console's F1-F5: Esc [ [ A
    } else if (ch == U'M' && count_ == 0) {
      state_ = State::kMouse;  // Esc [ M and three bytes of position
      count_ = 0;
    } else if (ch >= 0x20 && ch <= 0x3F) {
      count_ = 1;  // parameters and intermediates
    } else if (ch >= 0x40 && ch <= 0x7E) {
      state_ = State::kText;  // the final character
    } else {
      not_part_of_sequence(ch, out);
    }
  }

  // One character ends them; of these, only the keypad's mean a key.
  void final_of_short_sequence(char32_t ch, std::deque<Key>& out) {
    if (ch < 0x20 || ch > 0x7E) {
      not_part_of_sequence(ch, out);
      return;
    }
    if (state_ == State::kSs3) {
      if (auto key = KeyOfKeypad(ch)) out.push_back(std::move(*key));
    }
    state_ = State::kText;
  }

  // The three bytes are 32 and up, any of them, even a letter.
  void mouse_report(char32_t ch, std::deque<Key>& out) {
    if (ch < 0x20) {
      not_part_of_sequence(ch, out);
    } else if (++count_ == 3) {
      state_ = State::kText;
    }
  }

  // A string runs to BEL or the string terminator (Esc \ or 9C).
  void string_reply(char32_t ch, std::deque<Key>& out) {
    if (state_ == State::kString) {
      if (ch == 7 || ch == 0x9C) {
        state_ = State::kText;
      } else if (ch == 27) {
        state_ = State::kStringEsc;
      }
    } else if (ch == U'\\') {
      state_ = State::kText;
    } else {
      // The Esc began something new, and the string was cut short.
      state_ = State::kAfterEsc;
      after_esc(ch, out);
    }
  }

  // A key the terminal library recognised; nothing for one the program has
  // no use for. It cuts short a sequence being swallowed.
  void recognised(std::optional<Key> key, std::deque<Key>& out) {
    utf8_left_ = 0;
    if (state_ == State::kAfterEsc) out.push_back(PlainKey(kEsc));
    state_ = State::kText;
    if (key) out.push_back(std::move(*key));
  }

  // Nothing arrived: for a waiting Esc, within the time the terminal
  // library gives the rest of a sequence, so it is the Esc key; in a
  // sequence, within the time `rest_follows` asks for, so the sequence is
  // over.
  void pause(std::deque<Key>& out) {
    utf8_left_ = 0;
    if (state_ == State::kAfterEsc) out.push_back(PlainKey(kEsc));
    state_ = State::kText;
  }

  // True in the middle of a sequence: the caller waits a little for the
  // rest of it before calling pause().
  bool rest_follows() const {
    return utf8_left_ > 0 || (state_ != State::kText && state_ != State::kAfterEsc);
  }

 private:
  enum class State {
    kText,
    kAfterEsc,
    kControl,  // Esc [
    kLinuxKey,  // Esc [ [
    kMouse,  // Esc [ M
    kSs3,  // Esc O
    kString,  // Esc ] (operating system command), Esc P, Esc _, Esc ^, Esc X
    kStringEsc,  // an Esc inside a string
  };

  void text(char32_t ch, std::deque<Key>& out) {
    if (ch == 27) {
      state_ = State::kAfterEsc;
      return;
    }
    // A C1 control is the 8-bit form of Esc and the character 40h below
    // it: 9Bh is Esc [. Those that begin a sequence begin it here too; the
    // others are nothing.
    if (ch >= 0x80 && ch <= 0x9F) {
      begin_sequence(ch - 0x40);
      return;
    }
    if (auto key = KeyOfCharacter(ch)) out.push_back(std::move(*key));
  }

  // The sequence that Esc and `ch` begin, if they begin one.
  bool begin_sequence(char32_t ch) {
    count_ = 0;
    switch (ch) {
      case U'[':
        state_ = State::kControl;
        return true;
      case U'O':
        state_ = State::kSs3;
        return true;
      case U']':
      case U'P':
      case U'_':
      case U'^':
      case U'X':
        state_ = State::kString;
        return true;
      default:
        state_ = State::kText;
        return false;
    }
  }

  void after_esc(char32_t ch, std::deque<Key>& out) {
    if (begin_sequence(ch)) return;
    // Esc pressed just before another key, both read at once.
    out.push_back(PlainKey(kEsc));
    text(ch, out);
  }

  // A character that cannot belong to the sequence ends it and counts on
  // its own, so that what the user types next is not swallowed with it.
  void not_part_of_sequence(char32_t ch, std::deque<Key>& out) {
    state_ = State::kText;
    text(ch, out);
  }

  // The shortest form only, and no surrogates: anything else is not text.
  static bool Utf8Valid(char32_t ch, int length) {
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    return ch >= kLeast[length] && ch <= 0x10FFFF && !(ch >= 0xD800 && ch <= 0xDFFF);
  }

  State state_ = State::kText;
  int count_ = 0;
  char32_t utf8_ = 0;
  int utf8_left_ = 0;  // continuation bytes still to come
  int utf8_length_ = 0;
};

}  // namespace platform::input_detail
