/*
 * Checks EscapeForTerminal from two sides. A table fixes the exact output for chosen texts, and a
 * sweep over byte pairs checks a property of the output without saying what it should look like.
 * The table shows which form an escape takes; the sweep looks for combinations the table does not
 * name.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text_escape.h"

namespace {

using platform::EscapeForTerminal;

struct EscapeCase {
  std::string in;
  std::string out;
  const char* what;
};

TEST(EscapeForTerminal, ControlsAndBrokenUtf8AreWrittenOutAndTextStays) {
  // Esc is expected as \e and other escaped bytes as \x with two lowercase hex digits. A backslash
  // in the input stays single, so the output cannot always be turned back into the input. The NUL
  // case gives its length because a plain literal would end at the zero byte.
  const EscapeCase cases[] = {
      {"xterm-256color", "xterm-256color", "plain ASCII"},
      {"", "", "nothing"},
      {"--emf 1,5 a\\b", "--emf 1,5 a\\b", "punctuation and a backslash"},
      {"Что делать ?", "Что делать ?", "Cyrillic"},
      {"ё€😀", "ё€😀", "two-, three- and four-byte characters"},
      {"\x1b]0;owned\x07", "\\e]0;owned\\x07", "a window title sequence"},
      {"\x1b[2J\x1b[H", "\\e[2J\\e[H", "erase and home"},
      {std::string("a\0b", 3), "a\\x00b", "NUL"},
      {"\t\n\r\x7f", "\\x09\\x0a\\x0d\\x7f", "tab, newline, return, DEL"},
      {"\xc2\x9bm", "\\xc2\\x9bm", "C1 CSI as UTF-8"},
      {"\xc2\x85\xc2\x9f\xc2\xa0", "\\xc2\\x85\\xc2\\x9f\xc2\xa0",
       "C1 ends below U+00A0, the no-break space is text"},
      {"\x9bm", "\\x9bm", "a raw C1 byte"},
      {"\xd0", "\\xd0", "a character cut off at the end"},
      {"\xd0z", "\\xd0z", "a character cut short by ASCII"},
      {"\xd0\x1b[m", "\\xd0\\e[m", "an Esc that breaks a character still counts"},
      {"\xc0\xaf", "\\xc0\\xaf", "overlong slash"},
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf", "overlong three-byte slash"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80", "a surrogate"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "above U+10FFFF"},
      {"\xff\xfe", "\\xff\\xfe", "bytes that never start a character"},
      {"\x80й", "\\x80й", "a stray continuation byte before a good character"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeForTerminal(c.in), c.out) << c.what;
  }
}

TEST(EscapeForTerminal, NoControlGetsThroughWhateverSurroundsIt) {
  // Every pair of byte values ahead of a no-break space: no C0 control,
  // DEL or UTF-8 C1 control comes out, however the bytes combine.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // The no-break space, C2 A0, must survive as text even after a broken character. With b =
      // 0xC2 the input holds C2 C2 A0, where the first C2 has no continuation byte.
      const std::string in = {static_cast<char>(a), static_cast<char>(b), '\xc2', '\xa0'};
      const std::string out = EscapeForTerminal(in);
      for (size_t i = 0; i < out.size(); ++i) {
        // char may be signed, and then 0xC2 would be negative and fail the comparisons below.
        const auto byte = static_cast<uint8_t>(out[i]);
        ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << a << " " << b;
        // C2 followed by 80 to 9F encodes a C1 control, while C2 A0 is allowed. The length check
        // keeps the look at the next byte inside the string.
        ASSERT_FALSE(byte == 0xC2 && i + 1 < out.size() && static_cast<uint8_t>(out[i + 1]) < 0xA0)
            << a << " " << b;
      }
    }
  }
}

}  // namespace
