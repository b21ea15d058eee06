#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/browser/browser_keys.h"
#include "platform/cp866.h"
#include "platform/input_decoder.h"
#include "platform/keys.h"

namespace {

using platform::ExtendedKey;
using platform::Key;
using platform::PlainKey;

namespace scan = platform::scan;

// A key away from the keypad: the physical key says nothing more.
std::optional<Key> KeyOfBrowserKey(const std::string& name, bool shift) {
  return platform::browser_detail::KeyOfBrowserKey(name, "KeyQ", shift);
}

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
      ASSERT_EQ(KeyOfBrowserKey(utf8, shift), platform::input_detail::KeyOfCharacter(ch))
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

// As on the terminal, each keypad key is the character printed on it,
// whether Num Lock makes the browser name it a digit or a cursor key.
TEST(BrowserKeys, TheKeypadIsWhatIsPrintedOnIt) {
  using platform::browser_detail::KeyOfBrowserKey;
  struct Case {
    const char* code;
    const char* name;  // with Num Lock on, then off
    const char* name_off;
    uint8_t ch;
  };
  const Case kKeypad[] = {
      {"Numpad0", "0", "Insert", '0'},       {"Numpad1", "1", "End", '1'},
      {"Numpad2", "2", "ArrowDown", '2'},    {"Numpad3", "3", "PageDown", '3'},
      {"Numpad4", "4", "ArrowLeft", '4'},    {"Numpad5", "5", "Clear", '5'},
      {"Numpad6", "6", "ArrowRight", '6'},   {"Numpad7", "7", "Home", '7'},
      {"Numpad8", "8", "ArrowUp", '8'},      {"Numpad9", "9", "PageUp", '9'},
      {"NumpadDecimal", ",", "Delete", '.'},  // a Russian layout names it a comma
      {"NumpadSubtract", "-", "-", '-'},     {"NumpadAdd", "+", "+", '+'},
      {"NumpadMultiply", "*", "*", '*'},     {"NumpadDivide", "/", "/", '/'},
      {"NumpadEnter", "Enter", "Enter", 13},
  };
  for (const auto& k : kKeypad) {
    SCOPED_TRACE(k.code);
    EXPECT_EQ(KeyOfBrowserKey(k.name, k.code, false), PlainKey(k.ch));
    EXPECT_EQ(KeyOfBrowserKey(k.name_off, k.code, false), PlainKey(k.ch));
    EXPECT_EQ(KeyOfBrowserKey(k.name_off, k.code, true), PlainKey(k.ch));
  }
  // The main keyboard's cursor keys stay cursor keys; an on-screen button
  // has no physical key.
  EXPECT_EQ(KeyOfBrowserKey("Home", "Home", false), ExtendedKey(scan::kHome));
  EXPECT_EQ(KeyOfBrowserKey("F1", "", false), ExtendedKey(scan::kF1));
}

// The keys of the point and the comma, whatever the layout names them:
// the point, or the comma where the layout has it there.
TEST(BrowserKeys, ThePointAndCommaKeysUnderAnyLayout) {
  using platform::browser_detail::KeyOfBrowserKey;
  struct Case {
    const char* code;
    const char* name;
    bool shift;
    uint8_t ch;
  };
  const Case kCases[] = {
      {"Period", ".", false, '.'}, {"Comma", ",", false, ','},  // US
      {"Period", "ю", false, '.'}, {"Period", "Ю", true, '.'},  // Russian
      {"Comma", "б", false, '.'},  {"Comma", "Б", true, '.'},
      {"Period", ">", true, '.'},  {"Comma", "<", true, '.'},  // US, with Shift
      {"Comma", ";", false, '.'},  {"Period", ":", false, '.'},  // French
      {"Slash", ".", false, '.'},  {"Slash", ",", true, ','},  // Russian: the point's own key
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.name);
    EXPECT_EQ(KeyOfBrowserKey(c.name, c.code, c.shift), PlainKey(c.ch));
  }
  // Other keys keep their letters.
  EXPECT_EQ(KeyOfBrowserKey("ю", "Quote", false),
            PlainKey(static_cast<uint8_t>(platform::Cp866("ю")[0])));
}

TEST(BrowserKeys, OnlyOneWholeCharacterIsACharacter) {
  EXPECT_EQ(KeyOfBrowserKey("ab", false), std::nullopt);
  EXPECT_EQ(KeyOfBrowserKey("\xD0", false), std::nullopt) << "a broken UTF-8 character";
  EXPECT_EQ(KeyOfBrowserKey("\xD0\x96\x96", false), std::nullopt) << "one and a half";
  EXPECT_EQ(KeyOfBrowserKey("\x96", false), std::nullopt) << "a continuation byte alone";
}

}  // namespace
