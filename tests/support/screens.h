// What many tests ask of the screen and type at it: which window waits,
// the main menu and the check dialogs with their bars, and key scripts
// that open a form and fill its cells.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "screen/window_stack.h"
#include "tests/support/session.h"

namespace testing_support {

// Pieces of a key script: a text is one key per character ("\r" is Enter,
// "\b" Backspace, "\x1b" Esc); an extended key goes in as it is.
inline std::vector<Key> Keys(std::initializer_list<std::string> pieces) {
  std::vector<Key> keys;
  for (const std::string& piece : pieces) {
    if (platform::IsExtended(piece)) {
      keys.push_back(piece);
    } else {
      for (const char c : piece) keys.push_back(PlainKey(static_cast<uint8_t>(c)));
    }
  }
  return keys;
}

inline void Append(std::vector<Key>& keys, const std::vector<Key>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}

// Main-menu entry `entry`, chosen from the first menu (its bar on entry
// 1), and then each cell's text confirmed with Enter.
inline std::vector<Key> OpenAndType(int entry, std::initializer_list<std::string> cells) {
  std::vector<Key> keys(static_cast<size_t>(entry - 1), kDown);
  keys.push_back(kEnter);
  for (const std::string& cell : cells) Append(keys, Keys({cell, "\r"}));
  return keys;
}

// Window n is the top one and stands at this place.
inline bool WindowIs(int n, int row, int col, int height, int width) {
  const auto& w = screen::win;
  return screen::CurrentWindow() == n && w.WinRow[n] == row && w.WinCol[n] == col &&
         w.WinHeight[n] == height && w.WinWidth[n] == width;
}

// Window n, at any depth, is the main menu's.
inline bool IsMainMenuWindow(int n) {
  const auto& w = screen::win;
  return w.WinRow[n] == 10 && w.WinCol[n] == 18 && w.WinWidth[n] == 46 && w.WinHeight[n] == 6;
}

// The main menu waits, alone, with its bar on `item`.
inline bool MainMenuOn(int item) {
  return screen::CurrentWindow() == 1 && IsMainMenuWindow(1) && Attr(10 + item, 19) == 112 &&
         Attr(10 + item, 62) == 112;
}

// A check dialog (either form's) waits with its bar on `item`.
inline bool DialogOn(int item) {
  return WindowIs(2, 19, 44, 5, 26) && Attr(19 + item, 45) == 112 && Attr(19 + item, 68) == 112;
}

// The incomplete-data message waits, alone on the stack.
inline bool IncompleteMessageWaits() {
  return WindowIs(1, 11, 24, 5, 28) && Text(13, 27, 22) == "Не все данные введены!";
}

// The message bar, window `depth` on the stack, waits with its message
// written.
inline bool MessageBarWaits(int depth) {
  return screen::CurrentWindow() == depth && screen::win.WinRow[depth] == 25 && Char(25, 16) != ' ';
}

// A fresh cell of the field waits at a screen position.
inline bool CellWaitsAt(int row, int col) { return Char(row, col) == 220; }

}  // namespace testing_support
