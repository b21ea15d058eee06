#include "platform/browser_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/cp866.h"
#include "platform/keys.h"
#include "platform/terminal_input.h"

namespace {

using platform::ExtendedKey;
using platform::Key;
using platform::PlainKey;
using platform::browser_detail::KeyOfBrowserKey;
namespace scan = platform::scan;

struct NamedCase {
  const char* name;  // KeyboardEvent.key
  bool shift;
  std::optional<Key> key;
};

const NamedCase kNamed[] = {
    {"F1", false, ExtendedKey(scan::kF1)},
    {"F5", false, ExtendedKey(scan::kF5)},
    {"F10", false, ExtendedKey(scan::kF10)},
    {"F2", false, ExtendedKey(scan::kF2)},
    {"F9", false, ExtendedKey(scan::kF9)},
    {"F11", false, std::nullopt},
    {"ArrowUp", false, ExtendedKey(scan::kUp)},
    {"ArrowDown", false, ExtendedKey(scan::kDown)},
    {"ArrowLeft", false, ExtendedKey(scan::kLeft)},
    {"ArrowRight", false, ExtendedKey(scan::kRight)},
    {"PageUp", false, ExtendedKey(scan::kPgUp)},
    {"PageDown", false, ExtendedKey(scan::kPgDn)},
    {"Home", false, ExtendedKey(scan::kHome)},
    {"End", false, ExtendedKey(scan::kEnd)},
    {"Insert", false, ExtendedKey(scan::kIns)},
    {"Delete", false, ExtendedKey(scan::kDel)},
    {"Enter", false, PlainKey(13)},
    {"Enter", true, PlainKey(13)},
    {"Escape", false, PlainKey(27)},
    {"Backspace", false, PlainKey(8)},
    {"Backspace", true, PlainKey(8)},
    {"Tab", false, PlainKey(9)},
    // A terminal sends its own sequences for these, which name no key the
    // program knows.
    {"Tab", true, std::nullopt},
    {"F1", true, std::nullopt},
    {"ArrowDown", true, std::nullopt},
    // The keypad's 5 without Num Lock; and keys of no use.
    {"Clear", false, std::nullopt},
    {"Shift", false, std::nullopt},
    {"Unidentified", false, std::nullopt},
    {"", false, std::nullopt},
};

TEST(BrowserKeys, NamedKeysAsTheTerminalHasThem) {
  for (const auto& c : kNamed) {
    SCOPED_TRACE(std::string(c.name) + (c.shift ? " with Shift" : ""));
    EXPECT_EQ(KeyOfBrowserKey(c.name, c.shift), c.key);
  }
}

// A character typed in the page becomes the key the terminal makes of the
// same character: digits, point, comma, minus of either keypad, Latin and
// Cyrillic letters, and nothing for what code page 866 lacks.
TEST(BrowserKeys, EveryCharacterAsTheTerminalMakesIt) {
  for (char32_t ch = 0; ch < 0x2600; ++ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF) continue;
    std::string utf8;
    platform::AppendUtf8(utf8, ch);
    for (const bool shift : {false, true}) {
      ASSERT_EQ(KeyOfBrowserKey(utf8, shift), platform::terminal_detail::KeyOfCharacter(ch))
          << "U+" << std::hex << static_cast<unsigned>(ch);
    }
  }
  EXPECT_EQ(KeyOfBrowserKey("7", false), PlainKey('7'));
  EXPECT_EQ(KeyOfBrowserKey(".", false), PlainKey('.'));
  EXPECT_EQ(KeyOfBrowserKey("-", false), PlainKey('-'));
  EXPECT_EQ(KeyOfBrowserKey("Ж", true), PlainKey(0x86));
  EXPECT_EQ(KeyOfBrowserKey("ё", false), PlainKey(0xF1));
  EXPECT_EQ(KeyOfBrowserKey("€", false), std::nullopt);
}

TEST(BrowserKeys, OnlyOneWholeCharacterIsACharacter) {
  EXPECT_EQ(KeyOfBrowserKey("ab", false), std::nullopt);
  EXPECT_EQ(KeyOfBrowserKey("\xD0", false), std::nullopt) << "a broken UTF-8 character";
  EXPECT_EQ(KeyOfBrowserKey("\xD0\x96\x96", false), std::nullopt) << "one and a half";
  EXPECT_EQ(KeyOfBrowserKey("\x96", false), std::nullopt) << "a continuation byte alone";
}

}  // namespace
