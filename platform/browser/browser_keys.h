// Keys from a web page as the program's keys, by the same rules as the
// terminal's: the page hands over the key's name and the physical key as
// the browser gives them (KeyboardEvent.key and .code) and whether Shift
// was down. Free of the browser so that it can be checked without one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/input_decoder.h"
#include "platform/keys.h"

namespace platform::browser_detail {

// One UTF-8 character making up the whole of `text`, or nothing.
inline std::optional<char32_t> SingleCharacter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(text[0]);
  const size_t length = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 0;
  if (length == 0 || text.size() != length) return std::nullopt;
  char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    ch = ch << 6 | (b & 0x3F);
  }
  return ch;
}

// The numeric keypad stands for the character printed on each key, with
// Num Lock on or off, as the terminal has it.
inline std::optional<Key> KeyOfKeypad(std::string_view code) {
  static constexpr std::string_view kDigits[] = {"Numpad0", "Numpad1", "Numpad2", "Numpad3",
                                                 "Numpad4", "Numpad5", "Numpad6", "Numpad7",
                                                 "Numpad8", "Numpad9"};
  for (uint8_t d = 0; d < 10; ++d) {
    if (code == kDigits[d]) return PlainKey(static_cast<uint8_t>('0' + d));
  }
  struct Other {
    std::string_view code;
    uint8_t ch;
  };
  static constexpr Other kOthers[] = {
      {"NumpadDecimal", '.'},  {"NumpadComma", ','},    {"NumpadAdd", '+'},
      {"NumpadSubtract", '-'}, {"NumpadMultiply", '*'}, {"NumpadDivide", '/'},
      {"NumpadEnter", kEnter},
  };
  for (const auto& o : kOthers) {
    if (code == o.code) return PlainKey(o.ch);
  }
  return std::nullopt;
}

// The key for what the browser reported, or nothing for a key the program
// has no use for. A terminal sends other sequences for shifted function
// and cursor keys, which the program does not know; so here too.
inline std::optional<Key> KeyOfBrowserKey(std::string_view name, std::string_view code,
                                          bool shift) {
  if (auto key = KeyOfKeypad(code)) return key;
  // The keys where a US keyboard has the point and the comma give the
  // point whatever the layout puts on them ("ю" and "б" in a Russian one,
  // letters no number holds), with Shift too.
  if ((code == "Period" || code == "Comma") && name != "." && name != ",") return PlainKey('.');
  if (auto ch = SingleCharacter(name)) return input_detail::KeyOfCharacter(*ch);
  struct Named {
    std::string_view name;
    Key key;
  };
  static const Named kNamed[] = {
      {"Enter", PlainKey(kEnter)},
      {"Escape", PlainKey(kEsc)},
      {"Backspace", PlainKey(kBackspace)},
      {"Tab", PlainKey(kTab)},
      {"ArrowUp", ExtendedKey(scan::kUp)},
      {"ArrowDown", ExtendedKey(scan::kDown)},
      {"ArrowLeft", ExtendedKey(scan::kLeft)},
      {"ArrowRight", ExtendedKey(scan::kRight)},
      {"PageUp", ExtendedKey(scan::kPgUp)},
      {"PageDown", ExtendedKey(scan::kPgDn)},
      {"Home", ExtendedKey(scan::kHome)},
      {"End", ExtendedKey(scan::kEnd)},
      {"Insert", ExtendedKey(scan::kIns)},
      {"Delete", ExtendedKey(scan::kDel)},
      {"F1", ExtendedKey(scan::kF1)},
      {"F2", ExtendedKey(scan::kF2)},
      {"F3", ExtendedKey(scan::kF3)},
      {"F4", ExtendedKey(scan::kF4)},
      {"F5", ExtendedKey(scan::kF5)},
      {"F6", ExtendedKey(scan::kF6)},
      {"F7", ExtendedKey(scan::kF7)},
      {"F8", ExtendedKey(scan::kF8)},
      {"F9", ExtendedKey(scan::kF9)},
      {"F10", ExtendedKey(scan::kF10)},
  };
  for (const auto& n : kNamed) {
    if (n.name != name) continue;
    // Enter and Backspace are the same with Shift, as a terminal sends them.
    if (shift && IsExtended(n.key)) return std::nullopt;
    if (shift && n.key == PlainKey(kTab)) return std::nullopt;
    return n.key;
  }
  return std::nullopt;
}

}  // namespace platform::browser_detail
