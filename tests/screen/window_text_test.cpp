#include <gtest/gtest.h>

#include "platform/display.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"
#include "tests/support/session.h"

namespace {

using namespace screen;
using testing_support::Attr;
using testing_support::Char;
using testing_support::Session;
using testing_support::Text;

TEST(FNColorAttr, FormsAttributesFromColourPairs) {
  const struct {
    int16_t fg, bg, attr;
  } cases[] = {{15, 5, 95}, {14, 5, 94}, {0, 7, 112},  {14, 4, 78},
               {15, 2, 47}, {0, 3, 48},  {30, 1, 158}, {16, 0, 128}};
  for (const auto& c : cases) EXPECT_EQ(FNColorAttr(c.fg, c.bg), c.attr) << c.fg << "," << c.bg;
}

TEST(WPrint, WritesRelativeToTheCurrentWindowInItsColour) {
  Session s;
  CreateWindowStack();
  platform::console.color(14, 4);
  MakeWindow(7, 7, 13, 67, 0x70, 2, 2, 0);
  WPrint(1, 1, "abc");
  EXPECT_EQ(Text(8, 8, 3), "abc");
  EXPECT_EQ(Attr(8, 8), 0x70);
  WPrint(0, 3, "top");
  EXPECT_EQ(Text(7, 10, 3), "top");
  // After the covering window is removed, text goes to the one beneath.
  MakeWindow(25, 1, 25, 80, 0x4E, 0, 0, 0);
  WPrint(0, 15, "bar");
  EXPECT_EQ(Text(25, 16, 3), "bar");
  EXPECT_EQ(Attr(25, 16), 0x4E);
  RemoveWindow();
  WPrint(2, 2, "back");
  EXPECT_EQ(Text(9, 9, 4), "back");
}

TEST(WPrintC, CentresOneColumnBeyondTheFrame) {
  Session s;
  CreateWindowStack();
  MakeWindow(3, 5, 10, 70, 0x30, 2, 0, 0);
  const std::string text(48, 'w');
  WPrintC(2, text);
  EXPECT_EQ(Char(5, 15), ' ');
  EXPECT_EQ(Char(5, 16), 'w');
  EXPECT_EQ(Char(5, 63), 'w');
  EXPECT_EQ(Char(5, 64), ' ');
  // A title of the same length sits one column further left on an even
  // width; on an odd width both start in the same column.
  TitleWindow(2, "1234567");
  WPrintC(3, "1234567");
  EXPECT_EQ(Text(3, 36, 7), "1234567");
  EXPECT_EQ(Text(6, 37, 7), "1234567");
  MakeWindow(5, 11, 17, 59, 0x2F, 1, 2, 0);
  TitleWindow(2, "1234567");
  WPrintC(1, "1234567");
  EXPECT_EQ(Text(5, 37, 7), "1234567");
  EXPECT_EQ(Text(6, 37, 7), "1234567");
}

}  // namespace
