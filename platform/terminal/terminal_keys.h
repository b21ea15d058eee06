// The terminal's keys as curses reads them: the sequences it is taught
// beyond the terminfo entry in use, the numeric keypad, and the program's
// key for each code curses hands back.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/keys.h"

namespace platform::terminal_detail {

class TerminalKeys {
 public:
  // Teaches curses, once it has started, the keys of other terminals, the
  // mouse report and the keypad's keys.
  void define();
  // The key for a code curses recognised, or nothing for a key the program
  // has no use for.
  std::optional<Key> of_code(int code) const;

 private:
  void define_keypad();

  // The codes curses gives the keypad's keys, with their characters.
  std::vector<std::pair<int, uint8_t>> keypad_codes_;
};

}  // namespace platform::terminal_detail
