// The results screen: the panel of the worked example, its values as the
// screen shows them, F1 while the rows are solved, a second entry, and
// the refusal without data.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "calc/circuit_solver.h"
#include "model/circuit_data.h"
#include "model/format_mask.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/window_stack.h"
#include "tests/results/results_script.h"
#include "tests/support/golden.h"
#include "tests/support/session.h"

namespace {

using namespace testing_support;
using namespace results_script;
using model::circuit;

// The main menu's third entry, as a user chooses it.
const std::vector<Key> kToResults = {kDown, kDown, kEnter};

bool HelpOpen() {
  return screen::CurrentWindow() >= 1 && screen::win.WinRow[screen::CurrentWindow()] == 11 &&
         screen::win.WinCol[screen::CurrentWindow()] == 6;
}

TEST(ResultsScreen, WorkedExamplePhaseAPage) {
  ResultsSession s;
  EnterWorkedExample();
  s.script().type(kToResults);
  const auto out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_EQ(screen::CurrentWindow(), 0);
  EXPECT_EQ(results::paging.ResultPage, 0);
  EXPECT_SCREEN("results_phase_a");
}

TEST(ResultsScreen, WorkedExampleNeutralPage) {
  ResultsSession s;
  EnterWorkedExample();
  s.script().type(kToResults);
  s.script().type({kDown, kDown, kDown});
  const auto out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_EQ(results::paging.ResultPage, 3);
  EXPECT_EQ(results::paging.VoltageMask, "####.###");
  EXPECT_SCREEN("results_neutral");
}

TEST(ResultsScreen, HelpOverThePhaseAPage) {
  ResultsSession s;
  EnterWorkedExample();
  s.script().type(kToResults);
  s.script().type(kF1);
  const auto out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_TRUE(HelpOpen());
  EXPECT_FALSE(platform::keyboard.enabled(platform::Trap::F1));
  EXPECT_SCREEN("results_help_over_phase_a");
  // The arrows are the control codes 25 and 24, and the dashes of the two
  // key lines stand one above the other.
  EXPECT_EQ(Char(15, 23), 25);
  EXPECT_EQ(Char(16, 23), 24);
  EXPECT_EQ(Text(15, 24, 32), " или PgDwn - следующая страница,");
  EXPECT_EQ(Text(16, 24, 32), " или PgUp  - предыдущая страница");
}

// Each page's twelve rows of four fields, as shown.
using PageText = std::array<std::array<std::string, 4>, 13>;

PageText ReadPage() {
  PageText t;
  for (int k = 1; k <= 12; ++k)
    for (int f = 0; f < 4; ++f) t[k][f] = Field(k, f);
  return t;
}

std::array<PageText, 4> ReadAllPages(ResultsSession& s) {
  std::array<PageText, 4> pages;
  for (int p = 0; p < 3; ++p) s.script().key_at_wait(kDown, [&pages, p] { pages[p] = ReadPage(); });
  const auto out = RunResults(s);
  EXPECT_TRUE(out.script_ended);
  EXPECT_EQ(PageTitle(), kTitles[3]);
  pages[3] = ReadPage();
  return pages;
}

// Fields: 0 voltage, 1 its angle, 2 current, 3 its angle. Pages: 0..2
// phases A, B, C, 3 the neutral.
TEST(ResultsScreen, WorkedExampleAsTheScreenShowsIt) {
  ResultsSession s;
  s.start_up();
  EnterWorkedExample();
  const auto pages = ReadAllPages(s);
  const auto& a = pages[0];
  const auto& b = pages[1];
  const auto& c = pages[2];
  const auto& n = pages[3];

  // Balanced (k = 3): equal magnitudes 120 degrees apart, nothing in the
  // neutral.
  for (const auto* p : {&a, &b, &c}) {
    EXPECT_EQ((*p)[3][0], "   90.54");
    EXPECT_EQ((*p)[3][2], "    9.05");
  }
  EXPECT_EQ(a[3][1], "  -5.194");
  EXPECT_EQ(b[3][1], "-125.194");
  EXPECT_EQ(c[3][1], " 114.806");
  for (const auto* p : {&a, &b, &c}) EXPECT_EQ((*p)[3][3], (*p)[3][1]);
  EXPECT_EQ(n[3][0], "   0.000");
  EXPECT_EQ(n[3][1], "   0.000");
  EXPECT_EQ(n[3][2], "    0.00");
  EXPECT_EQ(n[3][3], "   0.000");
  EXPECT_LT(circuit.UResult[7][3], 1e-5f);
  EXPECT_LT(circuit.IResult[7][3], 1e-5f);

  // Phase A practically open (k = 1): no current, at the angle 0 of a
  // short phasor.
  EXPECT_EQ(a[1][2], "    0.00");
  EXPECT_EQ(a[1][3], "   0.000");
  EXPECT_EQ(circuit.IResult[2][1], 0.0f);
  EXPECT_EQ(a[1][0], "  114.17");
  EXPECT_EQ(a[1][1], "   1.931");
  EXPECT_EQ(n[1][0], "  14.618");
  EXPECT_EQ(n[1][1], "-164.745");
  EXPECT_EQ(n[1][2], "    6.54");
  EXPECT_EQ(n[1][3], " 168.690");

  // Phase A loaded ten times (k = 12): its load is the 1 ohm resistor, so
  // voltage and current read alike.
  EXPECT_EQ(a[12][0], "   29.69");
  EXPECT_EQ(a[12][1], " -22.071");
  EXPECT_EQ(a[12][2], "   29.69");
  EXPECT_EQ(a[12][3], " -22.071");
  EXPECT_EQ(n[12][2], "   15.30");
  EXPECT_EQ(n[12][3], " -35.311");

  // k = 5: the star point is displaced 16.10 V at 0.28 degrees, which the
  // near-axis rule stores as exactly 0.
  EXPECT_EQ(n[5][0], "  16.103");
  EXPECT_EQ(n[5][1], "   0.000");
  EXPECT_EQ(circuit.UResult[8][5], 0.0f);
}

TEST(ResultsScreen, StarPointOnTheNegativeRealAxisIsAHalfTurn) {
  ResultsSession s;
  s.start_up();
  EnterNegativeAxisExample();
  const auto pages = ReadAllPages(s);
  EXPECT_EQ(pages[3][1][0], "   7.692");
  const std::string angle = pages[3][1][1];
  EXPECT_TRUE(angle == " 180.000" || angle == "-180.000") << angle;
  EXPECT_EQ(std::fabs(circuit.UResult[8][1]), 180.0f);
}

// Values too wide for their masks ("%" texts of 10 columns) on some pages,
// narrow ones on others, in the same places.
void EnterWideValuesExample() {
  auto& c = circuit;
  c.SourceEmf = 999;
  c.LineR = c.LineX = 0.001f;
  c.NeutralR = c.NeutralX = 0.001f;
  c.Z1R = 0.001f;
  c.Z1Xc = c.Z1XL = c.Z1Rint = 0;
  c.Z2R = model::ABSENT_BRANCH_R;
  c.Z2Xc = c.Z2XL = c.Z2Rint = 0;
  c.SourceEntered = c.LoadEntered = 1;
}

// Where each value stands: from its column up to the next field or the end
// of its inset cell. It must hold the value's text and blanks in the cell's
// colour after it, whatever stood there before.
struct Place {
  int col, last;
};
constexpr Place kPlaces[4] = {{23, 34}, {35, 44}, {49, 61}, {62, 70}};

std::vector<std::string> WrongFields(int page) {
  const char* masks[4] = {page == 3 ? "####.###" : "#####.##", "####.###", "#####.##", "####.###"};
  std::vector<std::string> wrong;
  for (int k = 1; k <= 12; ++k) {
    const float values[4] = {circuit.UResult[2 * page + 1][k], circuit.UResult[2 * page + 2][k],
                             circuit.IResult[2 * page + 1][k], circuit.IResult[2 * page + 2][k]};
    for (int f = 0; f < 4; ++f) {
      const int row = k + 9, width = kPlaces[f].last - kPlaces[f].col + 1;
      const std::string text = model::FormatMask(values[f], masks[f]);
      EXPECT_LE(text.size(), static_cast<size_t>(width));
      const std::string want = text + std::string(static_cast<size_t>(width) - text.size(), ' ');
      bool colours = true;
      for (int i = 0; i < width; ++i) {
        const bool blank = i >= static_cast<int>(text.size());
        colours = colours && Attr(row, kPlaces[f].col + i) == (blank ? 0x0F : 0x0B);
      }
      const std::string got = Text(row, kPlaces[f].col, width);
      if (got != want || !colours) {
        wrong.push_back("page " + std::to_string(page) + " row " + std::to_string(k) + " field " +
                        std::to_string(f) + ": '" + got + "' for '" + want + "'");
      }
    }
  }
  return wrong;
}

TEST(ResultsScreen, EveryPageOverwritesWhatAWiderValueOfAnotherPageLeft) {
  ResultsSession s;
  s.start_up();
  EnterWideValuesExample();
  // Forward to the neutral and back, and a page written again in place.
  const std::vector<std::pair<Key, int>> steps = {
      {kDown, 1}, {kDown, 2}, {kDown, 3}, {kUp, 2},   {kPgUp, 1}, {kUp, 0},  {kPgDn, 1},
      {kPgDn, 2}, {kPgDn, 3}, {kHome, 3}, {kPgUp, 2}, {kPgUp, 1}, {kPgUp, 0}};
  std::vector<std::string> wrong;
  std::vector<int> pages_seen;
  std::vector<std::string> neutral_currents;  // rows 2 and 3, at each visit
  auto look = [&] {
    const int page = results::paging.ResultPage;
    pages_seen.push_back(page);
    const auto w = WrongFields(page);
    wrong.insert(wrong.end(), w.begin(), w.end());
    if (page == 3) {
      neutral_currents.push_back(Text(11, 49, 13));
      neutral_currents.push_back(Text(12, 49, 13));
    }
  };
  for (const auto& step : steps) s.script().key_at_wait(step.first, look);
  const auto out = RunResults(s);
  ASSERT_TRUE(out.script_ended);
  look();
  EXPECT_EQ(pages_seen, (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 3, 2, 1, 0}));
  EXPECT_EQ(wrong, std::vector<std::string>{});
  // The figures a student once read as 52946.8284 and 0.0738, after the
  // phase C page's "%" currents.
  const std::string row2 = "52946.82     ", row3 = "    0.07     ";
  EXPECT_EQ(neutral_currents, (std::vector<std::string>{row2, row3, row2, row3, row2, row3}));
}

// F1 pressed when row 6 shows its load factor and is about to be solved.
TEST(ResultsScreen, HelpWhileRowSixIsSolvedAndTheColumnGoesOn) {
  // The run without help, for comparison.
  std::vector<uint16_t> plain_screen;
  std::array<std::array<float, 13>, 9> plain_u, plain_i;
  {
    ResultsSession s;
    s.start_up();
    EnterWorkedExample();
    ASSERT_TRUE(RunResults(s).script_ended);
    plain_screen = Snapshot();
    plain_u = circuit.UResult;
    plain_i = circuit.IResult;
  }

  ResultsSession s;
  s.start_up();
  EnterWorkedExample();
  auto row_shows = [](int k, const char* text) { return Text(k + 9, 11, 4) == text; };
  std::vector<uint16_t> before_help, under_help, after_help;
  bool row6_unsolved = false;
  s.script().type_at(kF1, [&] {
    if (!(row_shows(6, " 4.0") && row_shows(7, "    "))) return false;
    before_help = Snapshot();
    return true;
  });
  s.script().key_at_wait(
      kEsc,
      [&] {
        under_help = Snapshot();
        // The help came before row 6 was solved: its results are still the
        // zeros of program start.
        row6_unsolved = circuit.UResult[1][6] == 0 && circuit.UResult[1][5] != 0;
      },
      HelpOpen);
  // The first safe point after the help closed.
  s.script().type_at(PlainKey('x'), [&] {
    if (screen::CurrentWindow() != 0) return false;
    after_help = Snapshot();
    return true;
  });
  const auto out = RunResults(s);
  ASSERT_TRUE(out.script_ended);
  ASSERT_FALSE(under_help.empty());
  EXPECT_TRUE(row6_unsolved);
  // The help stood over the partly filled column, with the value columns
  // still empty.
  EXPECT_NE(under_help, before_help);
  EXPECT_EQ(before_help[9 * 80 + 11], static_cast<uint16_t>(0x0D00 | '0'));  // row 10 " 0.0"
  for (int col = 23; col <= 30; ++col) EXPECT_EQ(before_help[9 * 80 + col - 1] & 0xFF, ' ');
  // Closed, it left the panel as it was, and the column went on from row
  // 7 to the same end as without the help; Esc did not reach the paging.
  EXPECT_EQ(after_help, before_help);
  EXPECT_EQ(Snapshot(), plain_screen);
  EXPECT_EQ(circuit.UResult, plain_u);
  EXPECT_EQ(circuit.IResult, plain_i);
  EXPECT_TRUE(platform::keyboard.enabled(platform::Trap::F1));
}

// Leaving on the neutral page with the tables spoiled, then entering
// again: everything is computed anew and the first page is back.
TEST(ResultsScreen, SecondEntryRecomputesTheSameTablesOnPageZero) {
  ResultsSession s;
  EnterWorkedExample();
  s.script().type(kToResults);
  std::vector<uint16_t> first_page;
  std::array<std::array<float, 13>, 9> first_u, first_i;
  s.script().key_at_wait(kDown, [&] {
    first_page = Snapshot();
    first_u = circuit.UResult;
    first_i = circuit.IResult;
  });
  s.script().key_at_wait(kDown);
  s.script().key_at_wait(kDown);
  s.script().key_at_wait(kEsc, [] {
    for (auto* t : {&circuit.UResult, &circuit.IResult})
      for (int q = 1; q <= 8; ++q)
        for (int k = 1; k <= 12; ++k) (*t)[q][k] = -777;
  });
  s.script().type(kEnter);  // the menu is back on entry 3
  const auto out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_EQ(PageTitle(), kTitles[0]);
  EXPECT_EQ(Snapshot(), first_page);
  EXPECT_EQ(circuit.UResult, first_u);
  EXPECT_EQ(circuit.IResult, first_i);
}

struct Flags {
  int16_t source, load;
};

class IncompleteData : public ::testing::TestWithParam<Flags> {};

TEST_P(IncompleteData, OnlyTheMessageAndNothingComputed) {
  ResultsSession s;
  s.start_up();
  EnterWorkedExample();
  circuit.SourceEntered = GetParam().source;
  circuit.LoadEntered = GetParam().load;
  circuit.UResult[1][1] = 42;
  bool message_alone = false;
  s.script().key_at_wait(PlainKey('q'), [&] {
    message_alone = screen::CurrentWindow() == 1 && screen::win.WinRow[1] == 11 &&
                    screen::win.WinCol[1] == 24 && Text(13, 27, 22) == "Не все данные введены!";
  });
  const auto out = RunResults(s);
  EXPECT_FALSE(out.script_ended);  // it returned
  EXPECT_TRUE(message_alone);
  EXPECT_EQ(s.script().beeps, 1);
  EXPECT_EQ(circuit.UResult[1][1], 42);
  // The error frame and nothing of the panel.
  EXPECT_EQ(Text(25, 1, 42), "                               О Ш И Б К А");
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(RowText(row), std::string(80, ' ')) << row;
  EXPECT_TRUE(platform::keyboard.enabled(platform::Trap::F1));
}

INSTANTIATE_TEST_SUITE_P(Flags, IncompleteData,
                         ::testing::Values(Flags{0, 0}, Flags{1, 0}, Flags{0, 1}));

// F1 is bound before the data are checked, so it shows the results help
// over the message.
TEST(IncompleteData, F1OverTheMessageIsTheResultsHelp) {
  ResultsSession s;
  s.start_up();
  s.script().type(kF1);
  const auto out = RunResults(s);
  ASSERT_TRUE(out.script_ended);
  EXPECT_EQ(screen::CurrentWindow(), 2);
  EXPECT_TRUE(HelpOpen());
}

}  // namespace
