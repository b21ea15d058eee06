// The paging loop: which keys turn the page, which write it again, which
// are ignored, and Esc on every page.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/display.h"
#include "tests/results/results_script.h"
#include "tests/support/session.h"

namespace {

using namespace testing_support;
using namespace results_script;

using Screen = std::vector<uint16_t>;

// The four pages of the worked example as a clean run shows them. A test
// takes them before it opens its own session, as this run resets the
// program.
const std::array<Screen, 4>& PageScreens() {
  static const std::array<Screen, 4> pages = [] {
    std::array<Screen, 4> p;
    ResultsSession s;
    s.start_up();
    EnterWorkedExample();
    for (int n = 0; n < 3; ++n) s.script().key_at_wait(kDown, [&p, n] { p[n] = Snapshot(); });
    RunResults(s);
    p[3] = Snapshot();
    return p;
  }();
  return pages;
}

// The page title and the first voltage field, spoilt before a key: a page
// written again shows them as before.
constexpr uint16_t kSpoilt = 0x4E00 | 'X';
std::vector<int> SpoiltCells() {
  std::vector<int> cells;
  for (int col = 37; col <= 44; ++col) cells.push_back(5 * 80 + col - 1);
  for (int col = 23; col <= 30; ++col) cells.push_back(9 * 80 + col - 1);
  return cells;
}
void SpoilScreen() {
  for (int i : SpoiltCells()) platform::video.cell[static_cast<size_t>(i)] = kSpoilt;
}
Screen Spoilt(Screen s) {
  for (int i : SpoiltCells()) s[static_cast<size_t>(i)] = kSpoilt;
  return s;
}

struct Case {
  const char* name;
  int start;  // page reached by Down before the key
  Key key;
  int page;  // page shown afterwards
  bool rewritten;  // the page was written again
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"Down_A_to_B", 0, kDown, 1, true},
    {"PgDn_A_to_B", 0, kPgDn, 1, true},
    {"Down_B_to_C", 1, kDown, 2, true},
    {"PgDn_C_to_neutral", 2, kPgDn, 3, true},
    {"Down_on_neutral_stays", 3, kDown, 3, true},
    {"PgDn_on_neutral_stays", 3, kPgDn, 3, true},
    {"Up_on_A_stays", 0, kUp, 0, true},
    {"PgUp_on_A_stays", 0, kPgUp, 0, true},
    {"Up_neutral_to_C", 3, kUp, 2, true},
    {"PgUp_C_to_B", 2, kPgUp, 1, true},
    {"Up_B_to_A", 1, kUp, 0, true},
    {"Left_rewrites", 1, kLeft, 1, true},
    {"Right_rewrites", 1, kRight, 1, true},
    {"Home_rewrites", 2, kHome, 2, true},
    {"End_rewrites", 2, kEnd, 2, true},
    {"F2_rewrites", 1, kF2, 1, true},
    {"Ins_rewrites", 3, ExtendedKey(platform::scan::kIns), 3, true},
    {"Unknown_scan_rewrites", 0, ExtendedKey(200), 0, true},
    {"Enter_ignored", 1, kEnter, 1, false},
    {"Backspace_ignored", 1, kBackspace, 1, false},
    {"Letter_ignored", 2, PlainKey('a'), 2, false},
    {"Digit_ignored", 0, PlainKey('5'), 0, false},
    {"Space_ignored", 3, PlainKey(' '), 3, false},
    {"Cyrillic_letter_ignored", 0, PlainKey(0xA0), 0, false},
};

class Paging : public ::testing::TestWithParam<Case> {};

TEST_P(Paging, KeyTurnsOrRewritesThePage) {
  const Case& c = GetParam();
  const auto& pages = PageScreens();
  ResultsSession s;
  s.start_up();
  EnterWorkedExample();
  for (int n = 0; n < c.start; ++n) s.script().key_at_wait(kDown);
  Screen before;
  s.script().key_at_wait(c.key, [&] {
    before = Snapshot();
    SpoilScreen();
  });
  const auto out = RunResults(s);
  ASSERT_TRUE(out.script_ended);
  ASSERT_EQ(before, pages[c.start]);
  EXPECT_EQ(results::paging.ResultPage, c.page);
  EXPECT_EQ(results::paging.KeyText, c.key);
  if (c.rewritten) {
    EXPECT_EQ(Snapshot(), pages[c.page]);
    EXPECT_EQ(results::paging.ResultKeyCode, static_cast<uint8_t>(c.key[1]));
  } else {
    EXPECT_EQ(Snapshot(), Spoilt(pages[c.start]));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, Paging, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The titles are 8 characters each: phase A ends in the Cyrillic letter,
// B and C are Latin.
TEST(PagingTitles, EachPageItsTitleAndVoltageDecimals) {
  const auto& pages = PageScreens();
  // Column 43: А (128), B, C, and the л of Нейтраль.
  const uint8_t last_letter[4] = {128, 'B', 'C', 0xAB};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(pages[p][5 * 80 + 43 - 1] & 0xFF, last_letter[p]) << p;
    // The voltage field's point: two decimals on the phases, three on the
    // neutral.
    const int point_col = p == 3 ? 27 : 28;
    EXPECT_EQ(pages[p][9 * 80 + point_col - 1] & 0xFF, '.') << p;
  }
}

class EscOnEveryPage : public ::testing::TestWithParam<int> {};

TEST_P(EscOnEveryPage, ReturnsAtOnceWritingNothing) {
  const int page = GetParam();
  const auto& pages = PageScreens();  // before this test's own session
  ResultsSession s;
  s.start_up();
  EnterWorkedExample();
  for (int n = 0; n < page; ++n) s.script().key_at_wait(kDown);
  Screen at_esc;
  s.script().key_at_wait(kEsc, [&] { at_esc = Snapshot(); });
  const auto out = RunResults(s);
  EXPECT_FALSE(out.script_ended);
  EXPECT_FALSE(out.exit_code.has_value());
  EXPECT_EQ(results::paging.ResultPage, page);
  EXPECT_EQ(at_esc, pages[page]);
  EXPECT_EQ(Snapshot(), at_esc);
}

INSTANTIATE_TEST_SUITE_P(Pages, EscOnEveryPage, ::testing::Values(0, 1, 2, 3));

// A key pressed while the rows are still being solved waits in the
// buffer until the first page is shown.
TEST(PagingEarlyKey, DownDuringTheSolvingTurnsToPhaseB) {
  const auto& pages = PageScreens();
  ResultsSession s;
  s.start_up();
  EnterWorkedExample();
  bool solving = false;
  s.script().type_at(kDown, [&] {
    solving =
        Text(12, 11, 4) == " 1.0" && Text(13, 11, 4) == "    " && Text(10, 23, 8) == "        ";
    return solving;
  });
  const auto out = RunResults(s);
  ASSERT_TRUE(out.script_ended);
  EXPECT_TRUE(solving);
  EXPECT_EQ(results::paging.ResultPage, 1);
  EXPECT_EQ(Snapshot(), pages[1]);
}

}  // namespace
