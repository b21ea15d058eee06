// Key scripts and screen predicates shared by the entry tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "screen/window_stack.h"
#include "tests/support/session.h"

namespace entry_script {

using testing_support::Attr;
using testing_support::Char;
using testing_support::Key;

// Pieces of a key script: a text is one key per character ("\r" is Enter,
// "\b" Backspace, "\x1b" Esc); an extended key goes in as it is.
inline std::vector<Key> Keys(std::initializer_list<std::string> pieces) {
  std::vector<Key> keys;
  for (const std::string& piece : pieces) {
    if (platform::IsExtended(piece)) {
      keys.push_back(piece);
    } else {
      for (const char c : piece) keys.push_back(testing_support::PlainKey(static_cast<uint8_t>(c)));
    }
  }
  return keys;
}

inline bool WindowIs(int n, int row, int col, int height, int width) {
  const auto& w = screen::win;
  return screen::CurrentWindow() == n && w.WinRow[n] == row && w.WinCol[n] == col &&
         w.WinHeight[n] == height && w.WinWidth[n] == width;
}

// The main menu waits with its bar on `item`.
inline bool MainMenuOn(int item) {
  return WindowIs(1, 10, 18, 6, 46) && Attr(10 + item, 19) == 112 && Attr(10 + item, 62) == 112;
}

// A check dialog (either form's) waits with its bar on `item`.
inline bool DialogOn(int item) {
  return WindowIs(2, 19, 44, 5, 26) && Attr(19 + item, 45) == 112 && Attr(19 + item, 68) == 112;
}

// The incomplete-data message waits, alone on the stack.
inline bool IncompleteMessageWaits() {
  return WindowIs(1, 11, 24, 5, 28) && testing_support::Text(13, 27, 22) == "Не все данные введены!";
}

// A fresh cell of the field waits at a screen position.
inline bool CellWaitsAt(int row, int col) { return Char(row, col) == 220; }

}  // namespace entry_script
