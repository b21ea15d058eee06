/*
 * Exercises key trapping and console output against a scripted Session. Each test opens its own
 * Session; the keyboard tests queue keys with type or type_at and draw them out through wait, poll
 * or step, which is also where bound handlers run. The keyboard, console and video objects live
 * outside the Session, while handlers capture the test's locals by reference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/misuse.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "tests/support/session.h"

namespace {

using namespace testing_support;
using platform::keyboard;
using platform::Trap;

TEST(Keyboard, TrappedKeyRunsItsHandlerAndNeverReachesTheScreen) {
  Session s;
  int runs = 0;
  keyboard.bind(Trap::F5, [&] { ++runs; });
  keyboard.enable(Trap::F5, true);
  s.type({PlainKey('a'), kF5, PlainKey('b')});
  EXPECT_EQ(keyboard.wait(), PlainKey('a'));
  EXPECT_EQ(keyboard.wait(), PlainKey('b'));
  EXPECT_EQ(runs, 1);
}

TEST(Keyboard, UntrappedFunctionKeyIsAnOrdinaryKey) {
  Session s;
  int runs = 0;
  // Binding alone does not trap the key: until enable is called, F1 comes out of wait like F10,
  // and it does so again once the trap is switched off.
  keyboard.bind(Trap::F1, [&] { ++runs; });
  s.type({kF1, kF10});
  EXPECT_EQ(keyboard.wait(), kF1);
  EXPECT_EQ(keyboard.wait(), kF10);
  EXPECT_EQ(runs, 0);
  keyboard.enable(Trap::F1, true);
  keyboard.enable(Trap::F1, false);
  s.type(kF1);
  EXPECT_EQ(keyboard.wait(), kF1);
}

TEST(Keyboard, HandlerSeesOnlyKeysPressedAfterItsOwn) {
  Session s;
  std::string seen_by_handler;
  keyboard.bind(Trap::F1, [&] { seen_by_handler = keyboard.wait(); });
  keyboard.enable(Trap::F1, true);
  // x and y are pressed while the screen is still drawing, before F1.
  s.keys().type_at(PlainKey('x'), [] { return true; });
  s.keys().type_at(PlainKey('y'), [] { return true; });
  s.keys().type_at(kF1, [] { return true; });
  s.type({PlainKey('z'), PlainKey('w')});
  // These two steps take in x and y, which stay queued for the main program while the handler
  // below is served from later keys.
  keyboard.step();
  keyboard.step();
  keyboard.step();  // F1: the handler waits and takes z
  EXPECT_EQ(seen_by_handler, "z");
  EXPECT_EQ(keyboard.wait(), "x");
  EXPECT_EQ(keyboard.wait(), "y");
  EXPECT_EQ(keyboard.wait(), "w");
}

TEST(Keyboard, NestedHandlersAndPoll) {
  Session s;
  std::vector<std::string> log;
  keyboard.bind(Trap::F1, [&] {
    log.push_back("help");
    log.push_back("help closed by " + keyboard.wait());
  });
  keyboard.bind(Trap::F5, [&] {
    keyboard.enable(Trap::F5, false);
    log.push_back("about");
    log.push_back("about closed by " + keyboard.wait());
    keyboard.enable(Trap::F5, true);
  });
  keyboard.enable(Trap::F1, true);
  keyboard.enable(Trap::F5, true);
  EXPECT_FALSE(keyboard.poll().has_value());
  // The waits nest: the outer one meets F1, whose handler's wait meets F5, whose own wait takes 1.
  // Unwinding then gives 2 to F1's handler and 3 to the outer wait.
  s.type({kF1, kF5, PlainKey('1'), PlainKey('2'), PlainKey('3')});
  EXPECT_EQ(keyboard.wait(), "3");
  const std::vector<std::string> want = {"help", "about", "about closed by 1", "help closed by 2"};
  EXPECT_EQ(log, want);
}

TEST(Keyboard, NoHandlerRunsInsideWindowBookkeeping) {
  Session s;
  int runs = 0;
  keyboard.bind(Trap::F10, [&] { ++runs; });
  keyboard.enable(Trap::F10, true);
  s.keys().type_at(kF10, [] { return true; });
  {
    platform::Keyboard::Atomic atomic(keyboard);
    // F10 is taken in here but its handler is held back until the Atomic is gone; the step after
    // the block runs it.
    keyboard.step();
    EXPECT_EQ(runs, 0);
    EXPECT_THROW(keyboard.wait(), platform::MisuseError);
  }
  keyboard.step();
  EXPECT_EQ(runs, 1);
}

TEST(Keyboard, WaitPresentsTheScreenFirst) {
  Session s;
  s.type(PlainKey('k'));
  const int before = s.keys().presents;
  EXPECT_EQ(keyboard.wait(), "k");
  EXPECT_EQ(s.keys().presents, before + 1);
}

TEST(Console, PrintsAtTheCursorWithoutScrolling) {
  Session s;
  auto& con = platform::console;
  con.color(15, 1);
  con.cls();
  // White 15 on blue 1 makes attribute 0x1F, stored above the blank's 0x20.
  EXPECT_EQ(platform::video.at(1, 1), 0x1F20);
  EXPECT_EQ(platform::video.at(25, 80), 0x1F20);
  EXPECT_EQ(platform::video.at(26, 1), 0);  // beyond the screen, untouched
  con.locate(25, 78);
  con.color(0, 6);
  con.print("abc");
  EXPECT_EQ(Text(25, 78, 3), "abc");
  EXPECT_EQ(Attr(25, 80), 0x60);
  EXPECT_EQ(con.row, 25);
  EXPECT_EQ(Char(1, 1), ' ');  // nothing scrolled
  EXPECT_EQ(platform::video.at(26, 1), 0);
  con.locate(3, 79);
  con.print("xyz");
  EXPECT_EQ(Text(3, 79, 2), "xy");
  EXPECT_EQ(Char(4, 1), 'z');
  EXPECT_EQ(con.row, 4);
  EXPECT_EQ(con.col, 2);
  con.print_line("!");
  EXPECT_EQ(con.row, 5);
  EXPECT_EQ(con.col, 1);
  // Colour 30 is 16 + 14: the 16 becomes the blink bit 0x80, so 0x80 + 0x10 + 0x0E gives 0x9E.
  con.color(30, 1);  // blinking yellow on blue
  EXPECT_EQ(con.attribute(), 0x9E);
}

}  // namespace
