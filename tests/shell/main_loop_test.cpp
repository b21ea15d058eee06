/*
 * Drives the program with scripted keys and checks its start-up state, the main menu and the way
 * out. A run ends when the script runs dry at a wait or when the program exits, so a test types
 * its keys first and then examines what the run left: the screen, the console colours, the menu's
 * choice. A key given through type_at carries a condition, and some tests use that condition to
 * record that the awaited menu appeared.
 */
#include <gtest/gtest.h>

#include "model/circuit_data.h"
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
using model::circuit;

TEST(StartUp, FillsTheLoadFactorsAndPi) {
  Session s;
  s.start_up();
  // The twelve load factors start at entry 1, which holds 1e-10 instead of zero; entry 0 stays 0.
  const float expected[13] = {0, 1e-10f, 0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (int k = 0; k <= 12; ++k) EXPECT_EQ(circuit.LoadFactor[k], expected[k]) << k;
  EXPECT_EQ(circuit.Pi, 3.1415926f);
  EXPECT_TRUE(platform::keyboard.enabled(platform::Trap::F10));
  EXPECT_TRUE(platform::keyboard.enabled(platform::Trap::F5));
  EXPECT_FALSE(platform::keyboard.enabled(platform::Trap::F1));
  EXPECT_EQ(screen::win.WinSaveBuf.size(), 8001u);
  EXPECT_EQ(circuit.SourceEntered + circuit.LoadEntered, 0);
}

TEST(MainMenu, FirstScreen) {
  Session s;
  // The script runs dry where the menu waits, leaving its screen.
  const auto out = s.run_program();
  EXPECT_TRUE(out.script_ended);
  EXPECT_SCREEN("shell_main_menu");
  EXPECT_EQ(platform::console.fg, 7);
  EXPECT_EQ(platform::console.bg, 1);
  EXPECT_FALSE(platform::console.cursor_visible);
}

TEST(MainMenu, EscRedrawsTheMenuOnEntryOne) {
  Session s;
  s.type({kDown, kDown, kEsc});
  bool seen = false;
  // The x is a probe: its condition stores MainMenuOn(1) in seen, which proves the menu was on
  // screen again after Esc, not just that the choice was reset.
  s.keys().type_at(PlainKey('x'), [&] { return seen = MainMenuOn(1); });
  s.run_program();
  EXPECT_TRUE(seen);
  EXPECT_EQ(screen::menu.MenuChoice, 1);
}

TEST(MainMenu, ResultsWithoutDataShowTheMessageAndReturnOnEntryThree) {
  Session s;
  s.type({kDown, kDown, kEnter});
  const auto out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_EQ(screen::CurrentWindow(), 1);
  EXPECT_SCREEN("shell_data_incomplete");
  EXPECT_EQ(s.keys().beeps, 1);
  // Any key closes it and the menu comes back on entry 3.
  Session again;
  again.type({kDown, kDown, kEnter, PlainKey('q')});
  bool back = false;
  again.keys().type_at(kEsc, [&] { return back = MainMenuOn(3); });
  again.run_program();
  EXPECT_TRUE(back);
}

TEST(Exit, EntryFourAndF10ShowTheSameExitScreen) {
  // The snapshots outlive the two sessions, so the exits can be compared cell by cell.
  std::vector<uint16_t> by_menu, by_f10;
  {
    Session s;
    s.type({kUp, kEnter});
    const auto out = s.run_program();
    ASSERT_EQ(out.exit_code, 0);
    EXPECT_SCREEN("shell_exit");
    by_menu = Snapshot();
  }
  {
    Session s;
    s.type(kF10);
    const auto out = s.run_program();
    ASSERT_EQ(out.exit_code, 0);
    by_f10 = Snapshot();
    EXPECT_EQ(platform::console.fg, 7);
    EXPECT_EQ(platform::console.bg, 0);
  }
  EXPECT_EQ(by_menu, by_f10);
}

// The way out switches the function keys off first: one typed straight
// after F10 arrives while the exit screen is drawn and must do nothing.
TEST(Exit, FunctionKeysTypedDuringTheExitDoNothing) {
  for (const Key& next : {kF5, kF1}) {
    Session s;
    s.keys().type_at(kF10, [] { return MainMenuOn(1); });
    s.keys().type_at(next, [] { return true; });
    const auto out = s.run_program();
    // The second byte of a function key is its scan code and F1 is 59, so taking away 58 names the
    // key: 63 gives F5.
    ASSERT_EQ(out.exit_code, 0) << "F" << int{static_cast<uint8_t>(next[1])} - 58;
    EXPECT_SCREEN("shell_exit");
  }
}

}  // namespace
