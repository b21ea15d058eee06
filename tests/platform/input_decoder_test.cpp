#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp866.h"
#include "platform/input_decoder.h"
#include "platform/keys.h"

namespace {

using platform::ExtendedKey;
using platform::Key;
using platform::PlainKey;
using platform::input_detail::InputDecoder;
using platform::input_detail::KeyOfCharacter;
namespace scan = platform::scan;

struct CharacterCase {
  char32_t ch;
  std::optional<int> code;  // nothing: the character is dropped
  const char* what;
};

const CharacterCase kCharacters[] = {
    {U'\r', 13, "carriage return is Enter"},
    {U'\n', 13, "line feed is Enter"},
    {127, 8, "DEL is Backspace"},
    {8, 8, "Ctrl-H is Backspace"},
    {U'\t', 9, "Tab"},
    {27, 27, "Esc"},
    {U' ', 32, "space"},
    {U'a', 'a', "a letter"},
    {U'~', '~', "the last printable ASCII character"},
    {U'-', '-', "the minus sign of a number"},
    {U'.', '.', "the point of a number"},
    {U'Ё', 0xF0, "capital yo"},
    {U'ё', 0xF1, "small yo"},
    {U'№', 0xFC, "the numero sign"},
    {0, std::nullopt, "NUL"},
    {1, std::nullopt, "Ctrl-A"},
    {31, std::nullopt, "the last control code"},
    {0x9B, std::nullopt, "a C1 control"},
    {U'€', std::nullopt, "a character code page 866 does not have"},
    // The glyphs of control codes must not turn into those controls.
    {U'☺', std::nullopt, "the glyph of code 1"},
    {U'↑', std::nullopt, "the glyph of code 24"},
    {U'⌂', std::nullopt, "the glyph of code 127"},
};

TEST(InputDecoder, CharactersBecomeKeysOrAreDropped) {
  for (const auto& c : kCharacters) {
    SCOPED_TRACE(c.what);
    const std::optional<Key> key = KeyOfCharacter(c.ch);
    if (c.code) {
      ASSERT_TRUE(key.has_value());
      EXPECT_EQ(*key, PlainKey(static_cast<uint8_t>(*c.code)));
    } else {
      EXPECT_FALSE(key.has_value());
    }
  }
}

TEST(InputDecoder, EveryCyrillicLetterArrivesAsItsCodePage866Code) {
  // Code page 866: А-Я at 80h, а-п at A0h, р-я at E0h.
  for (char32_t ch = U'А'; ch <= U'я'; ++ch) {
    const int offset = static_cast<int>(ch - U'А');
    const int code = offset < 32   ? 0x80 + offset
                     : offset < 48 ? 0xA0 + offset - 32
                                   : 0xE0 + offset - 48;
    EXPECT_EQ(KeyOfCharacter(ch), PlainKey(static_cast<uint8_t>(code)))
        << "U+" << std::hex << static_cast<unsigned>(ch);
  }
}

// What reaches the decoder: characters the terminal library handed over,
// keys it recognised, and pauses (nothing within the escape delay).
struct Event {
  enum Kind { kChar, kByte, kKey, kPause } kind;
  char32_t ch = 0;  // the character, or the byte
  std::optional<Key> key;
};

Event Ch(char32_t ch) { return {Event::kChar, ch, std::nullopt}; }
Event Byte(uint8_t b) { return {Event::kByte, b, std::nullopt}; }
Event Recognised(std::optional<Key> key) { return {Event::kKey, 0, std::move(key)}; }
Event Pause() { return {Event::kPause, 0, std::nullopt}; }

std::vector<Event> Bytes(std::string_view bytes) {
  std::vector<Event> events;
  for (const char b : bytes) events.push_back(Byte(static_cast<uint8_t>(b)));
  return events;
}

// The characters as the terminal sends them: as UTF-8 bytes.
std::vector<Event> AsBytes(const std::vector<Event>& events) {
  std::vector<Event> out;
  for (const Event& e : events) {
    if (e.kind != Event::kChar) {
      out.push_back(e);
      continue;
    }
    std::string utf8;
    platform::AppendUtf8(utf8, e.ch);
    const auto bytes = Bytes(utf8);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

void Feed(InputDecoder& decoder, const Event& e, std::deque<Key>& out) {
  switch (e.kind) {
    case Event::kChar:
      decoder.character(e.ch, out);
      break;
    case Event::kByte:
      decoder.byte(static_cast<uint8_t>(e.ch), out);
      break;
    case Event::kKey:
      decoder.recognised(e.key, out);
      break;
    case Event::kPause:
      decoder.pause(out);
      break;
  }
}

std::vector<Key> Decode(const std::vector<Event>& events) {
  InputDecoder decoder;
  std::deque<Key> out;
  for (const Event& e : events) Feed(decoder, e, out);
  return {out.begin(), out.end()};
}

std::vector<Event> Chars(std::u32string_view text) {
  std::vector<Event> events;
  for (const char32_t ch : text) events.push_back(Ch(ch));
  return events;
}

const Key kEscKey = PlainKey(27);

TEST(InputDecoder, SequencesNobodyNamedVanishWholeAndTheNextKeyArrives) {
  // Each after an Esc, then 'x' at once, in the same read.
  const std::u32string sequences[] = {
      U"[A",
      U"[1;5A",
      U"[99~",
      U"[200~",
      U"[?1;2c",  // a terminal's reply to a query
      U"[38;5;200m",
      U"[1 q",
      U"[[A",  // the Linux console's F1
      U"[[Z",
      U"OP",
      U"Oz",
      U"[<0;10;5M",  // a mouse report, SGR form
      U"[M !!",  // and the old form, whose three bytes may be anything
      U"[Mxyz",
      U"[M\u0439\u0439\u0439",
      U"]11;rgb:0000/0000/0000\u0007",  // a colour reply, ended by BEL
      U"]0;title\u001b\\",  // ... or by Esc backslash
      U"Pq#0;2;0;0;0\u001b\\",
      U"_anything\u009c",
      U"[" + std::u32string(300, U'1') + U"~",  // longer than any limit
  };
  for (const auto& seq : sequences) {
    SCOPED_TRACE(std::string(seq.begin(), seq.begin() + std::min<size_t>(seq.size(), 20)));
    std::vector<Event> events = {Ch(27)};
    const auto rest = Chars(seq + U"x");
    events.insert(events.end(), rest.begin(), rest.end());
    EXPECT_EQ(Decode(events), std::vector<Key>{PlainKey('x')});
  }
}

TEST(InputDecoder, TheRestOfASequenceIsWaitedForUntilItsLastCharacter) {
  const std::u32string sequences[] = {U"[1;5A", U"[[B", U"OQ", U"[M!!!", U"]2;t\u0007"};
  for (const auto& seq : sequences) {
    SCOPED_TRACE(std::string(seq.begin(), seq.end()));
    InputDecoder decoder;
    std::deque<Key> out;
    decoder.character(27, out);
    // After the Esc itself the terminal library has already waited.
    EXPECT_FALSE(decoder.rest_follows());
    for (size_t i = 0; i < seq.size(); ++i) {
      decoder.character(seq[i], out);
      EXPECT_EQ(decoder.rest_follows(), i + 1 < seq.size()) << "after " << i + 1;
    }
    EXPECT_TRUE(out.empty());
  }
}

// The numeric keypad in application mode: Esc O and one character, which
// terminfo entries without the keypad's names leave to the decoder.
struct KeypadCase {
  char32_t final;
  Key key;
};

const KeypadCase kKeypad[] = {
    {U'p', PlainKey('0')}, {U'q', PlainKey('1')}, {U'r', PlainKey('2')}, {U's', PlainKey('3')},
    {U't', PlainKey('4')}, {U'u', PlainKey('5')}, {U'v', PlainKey('6')}, {U'w', PlainKey('7')},
    {U'x', PlainKey('8')}, {U'y', PlainKey('9')}, {U'n', PlainKey('.')}, {U'l', PlainKey(',')},
    {U'm', PlainKey('-')}, {U'k', PlainKey('+')}, {U'j', PlainKey('*')}, {U'o', PlainKey('/')},
    {U'X', PlainKey('=')}, {U'M', PlainKey(13)},
};

const KeypadCase* KeypadKey(char32_t final) {
  for (const KeypadCase& k : kKeypad) {
    if (k.final == final) return &k;
  }
  return nullptr;
}

TEST(InputDecoder, TheKeypadGivesTheCharactersOnItsKeys) {
  for (const KeypadCase& k : kKeypad) {
    SCOPED_TRACE(std::string(1, static_cast<char>(k.final)));
    // On its own, then read at once with a digit typed on the main keys.
    EXPECT_EQ(Decode(Bytes(std::string("\x1bO") + static_cast<char>(k.final))),
              std::vector<Key>{k.key});
    EXPECT_EQ(Decode(Bytes(std::string("\x1bO") + static_cast<char>(k.final) + "7")),
              (std::vector<Key>{k.key, PlainKey('7')}));
  }
  // Keypad 1, 0, 0 and Enter in one read, as a quick typist sends them.
  EXPECT_EQ(Decode(Bytes("\x1bOq\x1bOp\x1bOp\x1bOM")),
            (std::vector<Key>{PlainKey('1'), PlainKey('0'), PlainKey('0'), PlainKey(13)}));
  // Other finals after Esc O are no key; a pause after Esc O is none either.
  EXPECT_EQ(Decode(Bytes("\x1bOz\x1bOi\x1bOW5")), std::vector<Key>{PlainKey('5')});
  EXPECT_EQ(Decode({Ch(27), Ch('O'), Pause(), Ch('r')}), std::vector<Key>{PlainKey('r')});
}

struct CutCase {
  const char* what;
  std::vector<Event> events;
  std::vector<Key> keys;
};

TEST(InputDecoder, ASequenceCutShortLeavesNothingBehind) {
  const std::vector<CutCase> cases = {
      {"a pause ends a sequence",
       {Ch(27), Ch('['), Ch('1'), Ch(';'), Pause(), Ch('7')},
       {PlainKey('7')}},
      {"a pause ends an unfinished string",
       {Ch(27), Ch(']'), Ch('1'), Pause(), Ch('7')},
       {PlainKey('7')}},
      {"a pause ends a mouse report",
       {Ch(27), Ch('['), Ch('M'), Ch('!'), Pause(), Ch('7')},
       {PlainKey('7')}},
      {"a lone Esc is the key", {Ch(27), Pause()}, {kEscKey}},
      {"Esc and a letter read at once", {Ch(27), Ch('q')}, {kEscKey, PlainKey('q')}},
      {"Esc twice", {Ch(27), Ch(27), Pause()}, {kEscKey, kEscKey}},
      {"Esc just before a key the library knew",
       {Ch(27), Recognised(ExtendedKey(scan::kDown))},
       {kEscKey, ExtendedKey(scan::kDown)}},
      {"a known key cuts a sequence short",
       {Ch(27), Ch('['), Ch('1'), Recognised(ExtendedKey(scan::kF5)), Ch('2')},
       {ExtendedKey(scan::kF5), PlainKey('2')}},
      {"an Esc starts a new sequence",
       {Ch(27), Ch('['), Ch('1'), Ch(27), Ch('O'), Ch('P'), Ch('y')},
       {PlainKey('y')}},
      {"an Esc in a string that ends nothing starts a sequence",
       {Ch(27), Ch(']'), Ch('0'), Ch(27), Ch('['), Ch('A'), Ch('y')},
       {PlainKey('y')}},
      // A character that cannot be part of a sequence counts on its own.
      {"Enter inside a sequence", {Ch(27), Ch('['), Ch('1'), Ch('\r')}, {PlainKey(13)}},
      {"a Cyrillic letter inside a sequence",
       {Ch(27), Ch('['), Ch('1'), Ch(U'й')},
       {PlainKey(0xA9)}},
      {"a control inside the Linux form", {Ch(27), Ch('['), Ch('['), Ch(8)}, {PlainKey(8)}},
      {"a control inside a mouse report",
       {Ch(27), Ch('['), Ch('M'), Ch(' '), Ch('\r')},
       {PlainKey(13)}},
      {"NUL and other controls are nothing",
       Chars(std::u32string(U"\u0000\u0001\u001a\u00855", 5)),
       {PlainKey('5')}},
      {"a key the program has no use for", {Recognised(std::nullopt), Ch('5')}, {PlainKey('5')}},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.events), c.keys);
  }
}

struct Utf8Case {
  const char* what;
  std::string bytes;
  std::vector<Key> keys;
};

TEST(InputDecoder, BytesMakeCharactersAndBrokenOnesAreDropped) {
  const std::vector<Utf8Case> cases = {
      {"two-byte letters", "\xd0\x96\xd1\x91", {PlainKey(0x86), PlainKey(0xF1)}},
      {"a three-byte character", "\xe2\x84\x96", {PlainKey(0xFC)}},  // №
      {"a character code page 866 lacks", "\xf0\x9f\x98\x80x", {PlainKey('x')}},
      {"half a letter, then a letter", "\xd0q", {PlainKey('q')}},
      {"half a letter, then a whole one", "\xd0\xd0\xb0", {PlainKey(0xA0)}},
      // The Esc that breaks a character still starts its sequence.
      {"half a letter before a sequence",
       "\xd0\x1b[" + std::string(300, '1') + "Hx",
       {PlainKey('x')}},
      {"two thirds before a sequence", "\xe2\x82\x1b[1;5Ax", {PlainKey('x')}},
      {"stray continuation bytes", "\x80\xbfq", {PlainKey('q')}},
      {"bytes never in UTF-8", "\xc0\xc1\xf5\xfe\xffq", {PlainKey('q')}},
      {"an overlong slash", "\xc0\xaf\xe0\x80\xafq", {PlainKey('q')}},
      {"a surrogate", "\xed\xa0\x80q", {PlainKey('q')}},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80q", {PlainKey('q')}},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(Bytes(c.bytes)), c.keys);
  }
  // A character cut short by a pause or by a key is gone.
  EXPECT_EQ(Decode({Byte(0xD0), Pause(), Byte(0x96)}), std::vector<Key>{});
  EXPECT_EQ(Decode({Byte(0xD0), Recognised(ExtendedKey(scan::kUp)), Byte(0x96)}),
            std::vector<Key>{ExtendedKey(scan::kUp)});
}

// The 8-bit forms, which some terminals send: C1 controls, in UTF-8 two
// bytes each.
std::string C1(char32_t ch) {
  std::string utf8;
  platform::AppendUtf8(utf8, ch);
  return utf8;
}

TEST(InputDecoder, EightBitControlsAreSwallowedAsTheirSevenBitForms) {
  const std::string csi = C1(0x9B), st = C1(0x9C);
  const std::vector<Utf8Case> cases = {
      {"a control sequence", csi + "1;2Hx", {PlainKey('x')}},
      {"one with intermediates", csi + "?1;2$yx", {PlainKey('x')}},
      {"SS3 and a function key's final", C1(0x8F) + "Px", {PlainKey('x')}},
      {"SS3 and a keypad key", C1(0x8F) + "q", {PlainKey('1')}},
      {"an operating system command", C1(0x9D) + "0;title\x07x", {PlainKey('x')}},
      {"... ended by the 8-bit string terminator", C1(0x9D) + "0;t" + st + "x", {PlainKey('x')}},
      {"a device control string", C1(0x90) + "q#0\x1b\\x", {PlainKey('x')}},
      {"an application program command", C1(0x9F) + "a12" + st + "x", {PlainKey('x')}},
      {"a privacy message", C1(0x9E) + "a12" + st + "x", {PlainKey('x')}},
      {"a start of string", C1(0x98) + "a12" + st + "x", {PlainKey('x')}},
      {"a C1 control that begins nothing", C1(0x85) + "12", {PlainKey('1'), PlainKey('2')}},
      {"a control sequence inside one", "\x1b[1;" + csi + "2Hx", {PlainKey('x')}},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(Bytes(c.bytes)), c.keys);
  }
  // Cut short by a pause, as the 7-bit forms are.
  EXPECT_EQ(Decode({Ch(0x9B), Ch('1'), Pause(), Ch('2')}), std::vector<Key>{PlainKey('2')});
}

// Random input built from the shapes terminals send, each piece with the
// keys it stands for: typed characters, keys the terminal library knows,
// controls and characters that are nothing, and every kind of sequence,
// whole or cut short by a pause.
class InputGenerator {
 public:
  explicit InputGenerator(uint32_t seed) : rng_(seed) {}

  void piece(std::vector<Event>& events, std::vector<Key>& keys) {
    switch (pick(13)) {
      case 0: {  // printable ASCII
        const auto ch = static_cast<char32_t>(32 + pick(95));
        events.push_back(Ch(ch));
        keys.push_back(PlainKey(static_cast<uint8_t>(ch)));
        break;
      }
      case 1: {  // a Cyrillic letter
        const auto ch = static_cast<char32_t>(U'А' + pick(64));
        events.push_back(Ch(ch));
        keys.push_back(*KeyOfCharacter(ch));
        break;
      }
      case 2: {  // Enter, Backspace, Tab in their forms
        const char32_t forms[] = {U'\r', U'\n', 127, 8, U'\t'};
        const uint8_t codes[] = {13, 13, 8, 8, 9};
        const int i = pick(5);
        events.push_back(Ch(forms[i]));
        keys.push_back(PlainKey(codes[i]));
        break;
      }
      case 3: {  // nothing: other controls, C1, characters code page 866 lacks
        const char32_t nothing[] = {0,    1,    2,    7,    0x1A, 0x1C,    0x1F,  0x80,
                                    0x85, 0x9A, U'€', U'☺', U'↑', 0x1F600, 0xFFFD};
        events.push_back(Ch(nothing[pick(15)]));
        break;
      }
      case 4: {  // a key the terminal library recognised, or one of no use
        if (pick(4) == 0) {
          events.push_back(Recognised(std::nullopt));
        } else {
          const Key key = ExtendedKey(static_cast<uint8_t>(scan::kF1 + pick(25)));
          events.push_back(Recognised(key));
          keys.push_back(key);
        }
        break;
      }
      case 5:  // Esc on its own
        events.push_back(Ch(27));
        events.push_back(Pause());
        keys.push_back(kEscKey);
        break;
      case 6: {  // Esc typed just before a letter or digit
        const auto ch = static_cast<char32_t>(pick(2) ? U'a' + pick(26) : U'0' + pick(10));
        if (ch == U'O' || ch == U'P' || ch == U'X') break;
        events.push_back(Ch(27));
        events.push_back(Ch(ch));
        keys.push_back(kEscKey);
        keys.push_back(PlainKey(static_cast<uint8_t>(ch)));
        break;
      }
      case 7:
        control_sequence(events);
        break;
      case 8:
        string_sequence(events);
        break;
      case 9: {  // SS3, the Linux console's keys, a mouse report
        const int kind = pick(3);
        events.push_back(Ch(27));
        if (kind == 0) {
          const auto final = static_cast<char32_t>(0x20 + pick(95));
          events.push_back(Ch(U'O'));
          events.push_back(Ch(final));
          if (const KeypadCase* k = KeypadKey(final)) keys.push_back(k->key);
        } else if (kind == 1) {
          events.push_back(Ch(U'['));
          events.push_back(Ch(U'['));
          events.push_back(Ch(static_cast<char32_t>(U'A' + pick(26))));
        } else {
          events.push_back(Ch(U'['));
          events.push_back(Ch(U'M'));
          for (int i = 0; i < 3; ++i) events.push_back(Ch(static_cast<char32_t>(32 + pick(400))));
        }
        break;
      }
      case 10: {  // the start of any sequence, then the input stops
        std::vector<Event> whole;
        if (pick(2)) {
          control_sequence(whole);
        } else {
          string_sequence(whole);
        }
        whole.resize(1 + pick(static_cast<int>(whole.size() - 1)));
        if (whole.size() == 1) break;  // a lone Esc would be the key
        events.insert(events.end(), whole.begin(), whole.end());
        events.push_back(Pause());
        break;
      }
      case 11: {  // broken UTF-8, then a letter it must not take along
        const char* broken[] = {"\x80",     "\xbf",         "\xc0\xaf",     "\xd0",
                                "\xe2\x82", "\xf0\x9f\x98", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                "\xf8",     "\xfe",         "\xff"};
        const auto bytes = Bytes(broken[pick(11)]);
        events.insert(events.end(), bytes.begin(), bytes.end());
        events.push_back(Ch(U'q'));
        keys.push_back(PlainKey('q'));
        break;
      }
      default:
        events.push_back(Pause());
        break;
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Esc and its character, or the C1 control that stands for both.
  void introducer(std::vector<Event>& events, char32_t ch) {
    if (pick(4) == 0) {
      events.push_back(Ch(ch + 0x40));
    } else {
      events.push_back(Ch(27));
      events.push_back(Ch(ch));
    }
  }

  void control_sequence(std::vector<Event>& events) {
    introducer(events, U'[');
    // Not 'M' or '[' first: those begin the mouse and Linux forms.
    events.push_back(Ch(static_cast<char32_t>(0x30 + pick(16))));
    const int length = pick(8) == 0 ? pick(200) : pick(6);
    for (int i = 0; i < length; ++i) {
      events.push_back(Ch(static_cast<char32_t>(pick(4) ? 0x30 + pick(16) : 0x20 + pick(16))));
    }
    events.push_back(Ch(static_cast<char32_t>(0x40 + pick(63))));
  }

  void string_sequence(std::vector<Event>& events) {
    const char32_t starts[] = {U']', U'P', U'_', U'^', U'X'};
    introducer(events, starts[pick(5)]);
    const int length = pick(40);
    for (int i = 0; i < length; ++i) {
      // Anything but the terminators, Esc and NUL-free controls included.
      char32_t ch = static_cast<char32_t>(pick(3) ? 0x20 + pick(95) : 0x400 + pick(96));
      if (pick(10) == 0) ch = static_cast<char32_t>(8 + pick(6));
      events.push_back(Ch(ch));
    }
    switch (pick(3)) {
      case 0:
        events.push_back(Ch(7));
        break;
      case 1:
        events.push_back(Ch(0x9C));
        break;
      default:
        events.push_back(Ch(27));
        events.push_back(Ch(U'\\'));
        break;
    }
  }

  std::mt19937 rng_;
};

TEST(InputDecoder, RandomInputGivesExactlyTheKeysThatWereTyped) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    InputGenerator generate(seed);
    std::vector<Event> events;
    std::vector<Key> keys;
    for (int i = 0; i < 200; ++i) generate.piece(events, keys);
    events.push_back(Pause());
    // As the terminal sends it: bytes.
    const std::vector<Key> got = Decode(AsBytes(events));
    ASSERT_EQ(got, keys) << "seed " << seed;
  }
}

TEST(InputDecoder, AfterAnyGarbageAndAPauseTheNextKeysArriveIntact) {
  std::mt19937 rng(866);
  std::uniform_int_distribution<uint32_t> any_char(0, 0x10FFFF);
  std::uniform_int_distribution<int> small(0, 127);
  for (int round = 0; round < 2000; ++round) {
    InputDecoder decoder;
    std::deque<Key> out;
    const int length = small(rng) * 4;
    for (int i = 0; i < length; ++i) {
      // Mostly ASCII and controls, where the sequences live; any bytes too.
      const int kind = small(rng);
      if (kind < 16) {
        decoder.character(any_char(rng), out);
      } else if (kind < 40) {
        decoder.byte(static_cast<uint8_t>(any_char(rng)), out);
      } else {
        decoder.character(static_cast<char32_t>(small(rng)), out);
      }
    }
    decoder.pause(out);
    EXPECT_FALSE(decoder.rest_follows());
    for (const Key& key : out) {
      // Every key is one the program knows how to hold.
      EXPECT_TRUE(key.size() == 1 || platform::IsExtended(key));
    }
    out.clear();
    for (const Event& e : Chars(U"1.5\r")) Feed(decoder, e, out);
    ASSERT_EQ(std::vector<Key>(out.begin(), out.end()),
              (std::vector<Key>{PlainKey('1'), PlainKey('.'), PlainKey('5'), PlainKey(13)}))
        << "round " << round;
  }
}

}  // namespace
