/*
 * Scripts key presses into a Session, runs the whole program or just the incomplete-data message,
 * and checks what is left when the script runs out. The run ends with windows still open, so the
 * window stack, the keyboard traps and the screen cells can be read as the user would see them.
 * These are globals, read after the run through WindowOpenAt, Snapshot and the stored reference
 * screens. The last test needs no session and checks one help string byte by byte.
 */
#include <gtest/gtest.h>

#include <vector>

#include "entry/incomplete_message.h"
#include "help/about.h"
#include "help/help_windows.h"
#include "platform/cp866.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/choice_menu.h"
#include "screen/window_stack.h"
#include "shell/main_loop.h"
#include "tests/support/golden.h"
#include "tests/support/screens.h"
#include "tests/support/session.h"

namespace {

using namespace testing_support;

// Depth counts open windows from 1 and also indexes the position arrays, so this checks both that
// no further window lies on top and where the top one stands.
bool WindowOpenAt(int depth, int row, int col) {
  return screen::CurrentWindow() == depth && screen::win.WinRow[depth] == row &&
         screen::win.WinCol[depth] == col;
}

TEST(HelpMenu, F1OverTheMainMenu) {
  Session s;
  s.type(kF1);
  const auto out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_TRUE(WindowOpenAt(2, 8, 5));
  // The F1 trap stays off while its own help is open, so a second F1 arrives as an ordinary key
  // and closes the window instead of stacking another.
  EXPECT_FALSE(platform::keyboard.enabled(platform::Trap::F1));
  EXPECT_SCREEN("help_menu_over_main_menu");
}

TEST(About, F5OverTheMainMenu) {
  Session s;
  s.type(kF5);
  const auto out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_TRUE(WindowOpenAt(2, 5, 11));
  EXPECT_FALSE(platform::keyboard.enabled(platform::Trap::F5));
  EXPECT_SCREEN("about_over_main_menu");
}

// Whatever closes a help or about window goes no further, and the menu
// with its bar is back cell for cell.
TEST(HelpAndAbout, AnyKeyClosesAndTheMenuIsIntact) {
  const std::vector<Key> closers = {kEsc, kEnter, PlainKey('a'), kDown, kF1, kF5};
  for (const Key& opener : {kF1, kF5}) {
    for (const Key& closer : closers) {
      // F5 over a help opens the about window; F1 over the about window
      // opens the help.
      if (opener != closer && (closer == kF1 || closer == kF5)) continue;
      Session s;
      std::vector<uint16_t> menu_screen;
      // The condition also takes the reference picture: it copies the screen the first time it
      // finds the main menu on, and the empty() test keeps later calls from overwriting that copy.
      s.keys().type_at(opener, [&] {
        if (MainMenuOn(1) && menu_screen.empty()) menu_screen = Snapshot();
        return !menu_screen.empty();
      });
      s.type(closer);
      const auto out = s.run_program();
      ASSERT_TRUE(out.script_ended);
      // The openers are two-element extended keys with the scan code at [1]; closers such as Esc
      // have one element, hence back().
      EXPECT_TRUE(MainMenuOn(1)) << int(opener[1]) << "/" << int(closer.back());
      EXPECT_EQ(Snapshot(), menu_screen) << int(opener[1]) << "/" << int(closer.back());
      EXPECT_EQ(screen::menu.MenuChoice, 1);
      EXPECT_TRUE(platform::keyboard.enabled(platform::Trap::F1));
      EXPECT_TRUE(platform::keyboard.enabled(platform::Trap::F5));
    }
  }
}

TEST(HelpAndAbout, F1AgainOpensTheSameHelp) {
  Session s;
  s.type({kF1, kEsc, kF1});
  s.run_program();
  EXPECT_TRUE(WindowOpenAt(2, 8, 5));
  EXPECT_SCREEN("help_menu_over_main_menu");
}

TEST(About, F5OverTheAboutWindowClosesItWithoutASecond) {
  Session s;
  s.type({kF5, kF5});
  s.run_program();
  EXPECT_TRUE(MainMenuOn(1));
  EXPECT_EQ(screen::CurrentWindow(), 1);
}

TEST(About, F5OverAHelpWindowAndBack) {
  std::vector<uint16_t> help_screen;
  {
    Session s;
    s.type(kF1);
    s.run_program();
    help_screen = Snapshot();
  }
  Session t;
  t.type({kF1, kF5});
  t.run_program();
  // Depth 3 is the menu, the help and the about window on top.
  EXPECT_TRUE(WindowOpenAt(3, 5, 11));
  EXPECT_SCREEN("about_over_help_menu");
  Session u;
  u.type({kF1, kF5, kEsc});
  u.run_program();
  // The help still waits for its own key.
  EXPECT_TRUE(WindowOpenAt(2, 8, 5));
  EXPECT_EQ(Snapshot(), help_screen);
  // Closing the about window must not switch F1 back on, because the help beneath it is still
  // open.
  EXPECT_FALSE(platform::keyboard.enabled(platform::Trap::F1));
}

TEST(Exit, F10FromTheAboutWindowAndFromAHelpWindow) {
  for (const auto& keys : {std::vector<Key>{kF5, kF10}, std::vector<Key>{kF1, kF10},
                           std::vector<Key>{kF1, kF5, kF10}}) {
    Session s;
    s.type(keys);
    const auto out = s.run_program();
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(RowText(2).substr(0, 10), "threephase");
  }
}

TEST(IncompleteMessage, AnyKeyClosesItAndTrappedKeysRunFirst) {
  for (const Key& closer : {kEnter, kEsc, PlainKey('z'), kF1}) {
    Session s;
    s.start_up();
    s.type(closer);
    // No main menu is running here, so the message is window 1 while open and the depth is 0 once
    // it closes.
    s.run(entry::ShowDataIncomplete);
    EXPECT_TRUE(s.keys().script_done());
    EXPECT_EQ(screen::CurrentWindow(), 0);
    // The error frame stays.
    EXPECT_EQ(Text(25, 32, 11), "О Ш И Б К А");
    // Column 27 is where the message text begins, so a blank there shows the text was removed.
    EXPECT_EQ(Char(13, 27), ' ');
  }
  // F5 opens the about window over the message, which then waits on.
  Session s;
  s.start_up();
  s.type({kF5, kEsc});
  const auto out = s.run(entry::ShowDataIncomplete);
  EXPECT_TRUE(out.script_ended);
  EXPECT_TRUE(WindowOpenAt(1, 11, 24));
  EXPECT_EQ(Text(13, 27, 22), "Не все данные введены!");
}

TEST(HelpTexts, KeyLineOfTheEntryHelps) {
  const std::string line = help::HelpKeyLine();
  ASSERT_EQ(line.size(), 63u);
  // The preceding text fills bytes 0 to 32, one byte per character in code page 866; codes 17 and
  // 196 then draw the arrow ◄─.
  EXPECT_EQ(static_cast<uint8_t>(line[33]), 17);
  EXPECT_EQ(static_cast<uint8_t>(line[34]), 196);
  EXPECT_EQ(line.substr(0, 33), platform::Cp866("( т.е. клавиши 1234567890 - .  и "));
}

}  // namespace
