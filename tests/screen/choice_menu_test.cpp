/*
 * Runs ChoiceMenu on scripted keys and checks both the item chosen and the picture on the screen.
 * A test opens a Session, sets up the window stack, fills the shared menu record and queues keys
 * before it runs the menu. The menu takes its settings from that record and leaves its answer in
 * menu.MenuChoice, which is also where the next run starts. Pictures are taken inside key
 * conditions, because the menu window is gone once the run returns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/choice_menu.h"
#include "screen/video.h"
#include "screen/window_stack.h"
#include "tests/support/session.h"

namespace {

using namespace screen;
using namespace testing_support;

// Gives a window on rows 10-15 and columns 18-63, so item n sits on row 10 + n and the inner width
// is columns 19-62. MenuChoice is left as it was; a test that needs a certain start sets it
// afterwards.
void SetFourItems() {
  menu.MenuItem[1] = std::string(35, 'a');
  menu.MenuItem[2] = "bbbbbbbbbbbbbbbbbbbbbbbb";
  menu.MenuItem[3] = "cccccccccccccccccc";
  menu.MenuItem[4] = "dddddddddddd";
  menu.MenuCount = 4;
  menu.MenuTitle = "=title=";
  menu.MenuRow = 10;
  menu.MenuCol = 18;
  menu.MenuWidth = 46;
  menu.MenuAttr = 95;
  menu.MenuBarAttr = 112;
  menu.MenuBorder = 2;
  menu.MenuShadow = 2;
  menu.MenuExplode = 0;
  menu.MenuDefault = 1;
}

// The row whose inner width carries the bar.
int BarRow() {
  // Stays 0 when no row is wholly in the bar colour, so a half-painted bar does not count; a bar
  // on row 13 gives item 3.
  int found = 0;
  for (int r = 11; r <= 14; ++r) {
    bool bar = true;
    for (int c = 19; c <= 62; ++c) bar = bar && Attr(r, c) == 112;
    if (bar) {
      EXPECT_EQ(found, 0) << "two bars";
      found = r - 10;
    }
  }
  return found;
}

// A start of 0 means no choice is carried, and the menu then opens on MenuDefault, here 1.
struct KeysCase {
  const char* name;
  int16_t start;
  std::vector<Key> keys;
  int16_t choice;
};

TEST(ChoiceMenu, KeysMoveTheBarAndChoose) {
  // Moves wrap at both ends: from 3, three presses of '4' pass 2 and 1 and end on 4. The keypad
  // case goes 1, 2, 3, 2, 3.
  const KeysCase cases[] = {
      {"enter at once", 0, {kEnter}, 1},
      {"down", 0, {kDown, kEnter}, 2},
      {"right", 0, {kRight, kRight, kEnter}, 3},
      {"up wraps to last", 0, {kUp, kEnter}, 4},
      {"left wraps to last", 1, {kLeft, kEnter}, 4},
      {"down wraps to first", 4, {kDown, kEnter}, 1},
      {"keypad digits", 0, {PlainKey('2'), PlainKey('6'), PlainKey('8'), PlainKey('2'), kEnter}, 3},
      {"4 moves up, as 8 does", 3, {PlainKey('4'), PlainKey('4'), PlainKey('4'), kEnter}, 4},
      {"plus and minus", 2, {PlainKey('+'), PlainKey('+'), PlainKey('-'), kEnter}, 3},
      {"H moves up like the arrow", 3, {PlainKey('H'), kEnter}, 2},
      {"K moves up", 3, {PlainKey('K'), kEnter}, 2},
      {"P and M move down", 1, {PlainKey('P'), PlainKey('M'), kEnter}, 3},
      {"h does nothing", 3, {PlainKey('h'), kEnter}, 3},
      {"other keys do nothing", 2, {PlainKey('x'), kPgDn, kHome, kF2, PlainKey(' '), kEnter}, 2},
      {"esc gives 0", 3, {kDown, kEsc}, 0},
      {"starts on the last choice", 3, {kEnter}, 3},
  };
  for (const auto& c : cases) {
    Session s;
    CreateWindowStack();
    SetFourItems();
    menu.MenuChoice = c.start;
    s.type(c.keys);
    const auto out = s.run(ChoiceMenu);
    // Fails a menu that was still waiting when the keys ran out, rather than returning on Enter or
    // Esc.
    EXPECT_FALSE(out.script_ended) << c.name;
    EXPECT_EQ(menu.MenuChoice, c.choice) << c.name;
    EXPECT_EQ(CurrentWindow(), 0) << c.name;
  }
}

TEST(ChoiceMenu, OpensOnTheDefaultWhenNoChoiceIsCarried) {
  for (const auto& [deflt, shown] : std::vector<std::pair<int16_t, int>>{{0, 1}, {1, 1}, {3, 3}}) {
    Session s;
    CreateWindowStack();
    SetFourItems();
    menu.MenuDefault = deflt;
    menu.MenuChoice = 0;
    int seen = -1;
    // Enter is held back until this returns true. The cheap test of one cell comes first, so
    // BarRow looks only when the expected row has begun to show the bar; if it never does, seen
    // stays -1 and the check below fails.
    s.keys().type_at(kEnter, [&] {
      if (seen < 0 && CurrentWindow() == 1 && Attr(11 + shown - 1, 19) == 112) seen = BarRow();
      return seen >= 0;
    });
    s.run(ChoiceMenu);
    EXPECT_EQ(seen, shown) << deflt;
  }
}

TEST(ChoiceMenu, LaysOutItemsCentredWithTheBarAcrossTheInnerWidth) {
  Session s;
  CreateWindowStack();
  QFILL(1, 1, 25, 80, ' ', 0x17);
  SetFourItems();
  const auto before = Snapshot();
  std::vector<uint16_t> shown;
  s.keys().type_at(kEnter, [&] {
    if (CurrentWindow() == 1 && shown.empty() && BarRow() == 1) shown = Snapshot();
    return !shown.empty();
  });
  s.run(ChoiceMenu);
  ASSERT_FALSE(shown.empty());
  // Turns a 1-based row and column into an index of 80 cells a row: (11, 24) is 10 * 80 + 23 =
  // 823. The low byte is the character, the high byte the colour.
  auto at = [&](int r, int c) { return shown[(r - 1) * 80 + (c - 1)]; };
  // Window rows 10-15, columns 18-63, the title centred in the top frame.
  EXPECT_EQ(at(10, 18) & 0xFF, 201);
  EXPECT_EQ(at(15, 63) & 0xFF, 188);
  EXPECT_EQ(at(10, 37) & 0xFF, '=');  // 7-character title from column 37
  // Items centred on column 41: 35 characters fill 24-58, 12 fill 35-46.
  EXPECT_EQ(at(11, 23) & 0xFF, ' ');
  // Half the length, rounded down, is taken from the centre: 41 - 17 = 24 for 35 characters, 41 -
  // 6 = 35 for 12.
  EXPECT_EQ(at(11, 24) & 0xFF, 'a');
  EXPECT_EQ(at(11, 58) & 0xFF, 'a');
  EXPECT_EQ(at(14, 35) & 0xFF, 'd');
  EXPECT_EQ(at(14, 46) & 0xFF, 'd');
  EXPECT_EQ(at(14, 47) & 0xFF, ' ');
  // The bar covers 19-62 of item 1's row; the frame keeps the menu colour.
  EXPECT_EQ(at(11, 19) >> 8, 112);
  EXPECT_EQ(at(11, 62) >> 8, 112);
  EXPECT_EQ(at(11, 18) >> 8, 95);
  EXPECT_EQ(at(11, 63) >> 8, 95);
  EXPECT_EQ(at(12, 30) >> 8, 95);
  // Afterwards the screen is as it was.
  EXPECT_EQ(Snapshot(), before);
}

TEST(ChoiceMenu, ChoiceCarriesToTheNextMenu) {
  Session s;
  CreateWindowStack();
  SetFourItems();
  // One queue feeds all the runs: Down and Enter for the first, then a single key for each of the
  // other three.
  s.type({kDown, kEnter, kEnter, kEsc, kEnter});
  s.run(ChoiceMenu);
  EXPECT_EQ(menu.MenuChoice, 2);
  s.run(ChoiceMenu);  // opens on 2, Enter keeps it
  EXPECT_EQ(menu.MenuChoice, 2);
  s.run(ChoiceMenu);  // Esc
  EXPECT_EQ(menu.MenuChoice, 0);
  menu.MenuDefault = 1;
  s.run(ChoiceMenu);  // back on the default
  EXPECT_EQ(menu.MenuChoice, 1);
}

TEST(ChoiceMenu, TrappedKeyShowsItsWindowAndLeavesTheBarIntact) {
  Session s;
  CreateWindowStack();
  QFILL(1, 1, 25, 80, ' ', 0x17);
  SetFourItems();
  menu.MenuChoice = 3;
  std::vector<uint16_t> before_help, during_help, after_help;
  platform::keyboard.bind(platform::Trap::F1, [&] {
    before_help = Snapshot();
    MakeWindow(8, 5, 13, 70, 48, 2, 2, 1);
    during_help = Snapshot();
    (void)platform::keyboard.wait();
    // Keeps the stack balanced: the menu's window must be on top again before the menu closes it.
    RemoveWindow();
  });
  platform::keyboard.enable(platform::Trap::F1, true);
  s.type({kF1, kEsc /* closes the help only */, kDown});
  s.keys().type_at(kEnter, [&] {
    // A count of 1 after the help was drawn means the help is gone and the menu is left. The
    // picture can match before_help only while the bar is still on item 3, before Down moves it.
    if (after_help.empty() && !during_help.empty() && CurrentWindow() == 1) after_help = Snapshot();
    return !after_help.empty();
  });
  s.run(ChoiceMenu);
  EXPECT_EQ(after_help, before_help);
  EXPECT_NE(during_help, before_help);
  EXPECT_EQ(menu.MenuChoice, 4);  // the Esc went to the help window, not the menu
}

}  // namespace
