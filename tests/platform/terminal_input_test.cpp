#include "platform/terminal_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace {

using platform::Key;
using platform::PlainKey;
using platform::terminal_detail::EscapeSequenceComplete;
using platform::terminal_detail::KeyOfCharacter;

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

TEST(TerminalInput, CharactersBecomeKeysOrAreDropped) {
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

TEST(TerminalInput, EveryCyrillicLetterArrivesAsItsCodePage866Code) {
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

TEST(TerminalInput, AnEscapeSequenceEndsExactlyAtItsLastCharacter) {
  // What follows the Esc of sequences the terminal library may not know.
  const std::vector<std::u32string> sequences = {
      U"[A",   U"[1;5A", U"[99~", U"[200~", U"[?1049h", U"[38;5;200m",
      U"[1 q", U"[[A",   U"[[Z",  U"OP",    U"Oz",      U"[<0;10;5M",
  };
  for (const auto& seq : sequences) {
    SCOPED_TRACE(std::string(seq.begin(), seq.end()));
    for (size_t n = 1; n < seq.size(); ++n) {
      EXPECT_FALSE(EscapeSequenceComplete(seq.substr(0, n))) << "complete after " << n;
    }
    EXPECT_TRUE(EscapeSequenceComplete(seq));
  }
}

TEST(TerminalInput, AMalformedOrEndlessSequenceStopsBeingEaten) {
  // A character that cannot belong to a sequence ends it, so that what
  // the user types next is not swallowed with it.
  EXPECT_TRUE(EscapeSequenceComplete(U"[1\x01"));
  EXPECT_TRUE(EscapeSequenceComplete(U"[1\u0439"));
  std::u32string endless = U"[";
  while (!EscapeSequenceComplete(endless)) {
    ASSERT_LT(endless.size(), 100u);
    endless += U'1';
  }
  EXPECT_LE(endless.size(), 32u);
}

}  // namespace
