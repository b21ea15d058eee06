#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/circuit_data.h"
#include "platform/keyboard.h"
#include "screen/choice_menu.h"
#include "screen/window_stack.h"
#include "tests/support/screens.h"
#include "tests/support/session.h"

namespace {

using namespace testing_support;
using model::circuit;

// Z1 R, Xc, XL, Rint, then the same for Z2.
std::vector<float> LoadValues() {
  return {circuit.Z1R, circuit.Z1Xc, circuit.Z1XL, circuit.Z1Rint,
          circuit.Z2R, circuit.Z2Xc, circuit.Z2XL, circuit.Z2Rint};
}

constexpr float kAbsent = model::ABSENT_BRANCH_R;

// Screen row of a circuit, screen column of a cell.
constexpr int kRow[3] = {0, 12, 14};
constexpr int kR = 22, kXc = 32, kTangent = 42, kXL = 52, kRint = 62;

bool FormCellWaits(int branch, int col) {
  return WindowIs(1, 4, 6, 15, 69) && CellWaitsAt(kRow[branch], col);
}

bool BranchWindowWaits() { return WindowIs(2, 19, 44, 5, 30) && CellWaitsAt(21, 68); }

// A source that the load form must leave alone.
void PresetSource() {
  circuit.SourceEmf = 220;
  circuit.NeutralX = 0.5f;
  circuit.SourceEntered = 1;
}

void ExpectSourceUntouched() {
  EXPECT_EQ(circuit.SourceEmf, 220);
  EXPECT_EQ(circuit.NeutralX, 0.5f);
  EXPECT_EQ(circuit.LineR, 0);
  EXPECT_EQ(circuit.SourceEntered, 1);
}

// Values are given in the order the form asks for them; an XL of 0 takes
// no Rint cell, so the next value goes to the next circuit.
TEST(LoadForm, AcceptedCircuitsAndTheAbsentRule) {
  struct Case {
    const char* what;
    std::vector<Key> cells;
    std::vector<float> expected;
  };
  const std::vector<Case> cases = {
      {"Z2 all empty", OpenAndType(2, {"10", "", "", "", "", ""}), {10, 0, 0, 0, kAbsent, 0, 0, 0}},
      {"Z1 all empty",
       OpenAndType(2, {"", "", "", "1", "2", "3", "4"}),
       {kAbsent, 0, 0, 0, 1, 2, 3, 4}},
      {"both present, XL 0 in Z1",
       OpenAndType(2, {"10", "5", "0", "20", "", "8", "2"}),
       {10, 5, 0, 0, 20, 0, 8, 2}},
      // Only Xc makes a circuit present.
      {"only a capacitor",
       OpenAndType(2, {"", "7", "", "", "", ""}),
       {0, 7, 0, 0, kAbsent, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    PresetSource();
    s.type(c.cells);
    // The first dialog opens on "   Изменить   ": the main menu returned 2.
    bool dialog_on_change = false;
    s.keys().type_at(kUp, [&] { return dialog_on_change = DialogOn(2); });
    s.type(kEnter);
    bool menu_on_one = false;
    s.keys().type_at(PlainKey('x'), [&] { return menu_on_one = MainMenuOn(1); });
    const Outcome out = s.run_program();
    ASSERT_TRUE(out.script_ended);
    EXPECT_TRUE(dialog_on_change);
    EXPECT_TRUE(menu_on_one);
    EXPECT_EQ(LoadValues(), c.expected);
    EXPECT_EQ(circuit.LoadEntered, 1);
    ExpectSourceUntouched();
  }
}

// Both circuits empty, typed so or made so by a change, show the message;
// the form starts afresh, its own frame and status line drawn again.
TEST(LoadForm, BothCircuitsEmptyShowTheMessageAndAFreshForm) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
  };
  std::vector<Key> emptied = OpenAndType(2, {"10", "", "", "", "", ""});
  // The dialog opens on "Изменить": branch 1, every cell empty.
  Append(emptied, Keys({"\r", "1\r", "\r\r\r"}));
  const Case cases[] = {
      {"typed empty", OpenAndType(2, {"", "", "", "", "", ""})},
      {"the only circuit emptied by a change", emptied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    PresetSource();
    s.type(c.keys);
    bool message = false;
    s.keys().type_at(PlainKey('q'), [&] { return message = IncompleteMessageWaits(); });
    const Outcome out = s.run_program();
    ASSERT_TRUE(out.script_ended);
    EXPECT_TRUE(message);
    EXPECT_TRUE(FormCellWaits(1, kR));
    EXPECT_EQ(Text(14, 22, 5), "     ");
    EXPECT_EQ(RowText(25),
              "                     В В О Д   И С Х О Д Н Ы Х   Д А Н Н Ы Х                    ");
    EXPECT_EQ(Attr(25, 1), 0x60);
    EXPECT_EQ(Text(1, 3, 10), "F1-ПОМОЩЬ ");
    EXPECT_EQ(circuit.LoadEntered, 0);
    // The absent rule waits for the form to be left.
    EXPECT_NE(circuit.Z1R, kAbsent);
    EXPECT_NE(circuit.Z2R, kAbsent);
    EXPECT_TRUE(platform::keyboard.enabled(platform::Trap::F1));
    ExpectSourceUntouched();
  }
}

// An Rint only counts with its XL, so it never makes the data complete;
// and a circuit whose Rint is asked for is present.
TEST(LoadForm, RintCellOnlyAfterANonZeroXL) {
  Session s;
  // XL 0 in Z1 sets Rint 0 without a cell; Z2 asks for its Rint.
  std::vector<Key> keys = OpenAndType(2, {"", "", "0", "", "", "3"});
  bool rint_cell_waits = false, z1_rint_empty = false;
  s.type(keys);
  s.keys().type_at(PlainKey('6'), [&] {
    rint_cell_waits = FormCellWaits(2, kRint);
    z1_rint_empty = Text(kRow[1], kRint, 5) == "     ";
    return rint_cell_waits;
  });
  s.type(Keys({"\r", kUp, "\r"}));
  circuit.Z1Rint = 5;  // left from an earlier visit
  const Outcome out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_TRUE(rint_cell_waits);
  EXPECT_TRUE(z1_rint_empty);
  EXPECT_EQ(LoadValues(), (std::vector<float>{kAbsent, 0, 0, 0, 0, 0, 3, 6}));
}

TEST(LoadForm, ChangingBranchOneBlanksItsRowAndKeepsBranchTwo) {
  Session s;
  PresetSource();
  std::vector<Key> keys = OpenAndType(2, {"10", "5", "8", "2", "20", "6", "0"});
  // The dialog opens on "   Изменить   ".
  Append(keys, Keys({"\r", "1\r"}));
  s.type(keys);
  std::string row_when_retyped;
  s.keys().type_at(PlainKey('3'), [&] {
    if (screen::CurrentWindow() != 1 || !FormCellWaits(1, kR)) return false;
    row_when_retyped = Text(kRow[1], 18, 51);
    return true;
  });
  std::string tangent_after_zero_xc;
  s.type(Keys({"\r", "\r"}));
  s.keys().type_at(kEnter, [&] {
    if (!FormCellWaits(1, kXL)) return false;
    tangent_after_zero_xc = Text(kRow[1], kTangent, 3);
    return true;
  });
  s.type(Keys({"\r", kUp, "\r"}));
  const Outcome out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_EQ(row_when_retyped, "║   ▄     │         │         │         │         ║");
  EXPECT_EQ(tangent_after_zero_xc, "   ");
  EXPECT_EQ(LoadValues(), (std::vector<float>{3, 0, 0, 0, 20, 6, 0, 0}));
  EXPECT_EQ(circuit.LoadEntered, 1);
  ExpectSourceUntouched();
}

// floor(EditNumber + 0.1) in double precision; outside 1 to 2 the window
// opens again.
TEST(LoadForm, BranchNumbers) {
  struct Case {
    const char* typed;
    int branch;  // 0: the window opens again
  };
  const Case cases[] = {{"1.95", 2}, {"0.95", 1}, {"3", 0}, {"0.5", 0}, {"1.9", 1}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Session s;
    std::vector<Key> keys = OpenAndType(2, {"1", "2", "3", "4", "5", "6", "7", "8"});
    Append(keys, Keys({"\r", c.typed, "\r"}));
    s.type(keys);
    bool reopened = false;
    if (c.branch == 0) {
      s.keys().type_at(PlainKey('2'), [&] { return reopened = BranchWindowWaits(); });
      s.type(kEnter);
    }
    s.type(Keys({"9\r", "\r", "\r", kUp, "\r"}));
    const Outcome out = s.run_program();
    ASSERT_TRUE(out.script_ended);
    const int changed = c.branch == 0 ? 2 : c.branch;
    std::vector<float> expected = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 4; ++i) expected[(changed - 1) * 4 + i] = 0;
    expected[(changed - 1) * 4] = 9;
    EXPECT_EQ(LoadValues(), expected);
    EXPECT_EQ(model::work.Idx, changed);
    EXPECT_EQ(reopened, c.branch == 0);
    EXPECT_TRUE(MainMenuOn(1));
  }
}

// The branch number is typed in the non-negative mode: a minus is
// refused with the message, not taken as a number to round.
TEST(LoadForm, NegativeBranchNumberIsRefusedByTheField) {
  Session s;
  std::vector<Key> keys = OpenAndType(2, {"1", "", "", "", "", ""});
  Append(keys, Keys({"\r", "-1\r"}));
  s.type(keys);
  bool bar = false;
  s.keys().type_at(PlainKey('q'),
                   [&] { return bar = MessageBarWaits(3) && Text(25, 16, 10) == "Вводимое з"; });
  s.type(Keys({"2\r", "4\r", "\r", "\r", kUp, "\r"}));
  const Outcome out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_TRUE(bar);
  EXPECT_EQ(s.keys().beeps, 1);
  EXPECT_EQ(LoadValues(), (std::vector<float>{1, 0, 0, 0, 4, 0, 0, 0}));
}

TEST(LoadForm, RepeatAndEscInTheDialog) {
  Session s;
  std::vector<Key> keys = OpenAndType(2, {"1", "", "", "", "", ""});
  // Esc, then the dialog again on its default, then down to repeat.
  Append(keys, Keys({"\x1b"}));
  s.type(keys);
  bool reopened_on_accept = false;
  s.keys().type_at(kDown, [&] { return reopened_on_accept = DialogOn(1); });
  s.type(Keys({kDown, "\r"}));
  std::vector<float> values_at_fresh_form;
  s.keys().type_at(PlainKey('5'), [&] {
    if (!FormCellWaits(1, kR)) return false;
    values_at_fresh_form = LoadValues();
    return true;
  });
  s.type(Keys({"\r", "\r", "\r", "\r", "\r", "\r"}));
  bool dialog_on_repeat = false;
  s.keys().type_at(kDown, [&] { return dialog_on_repeat = DialogOn(3); });
  s.type(kEnter);
  const Outcome out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_TRUE(reopened_on_accept);
  // The restart clears nothing: every value is typed again.
  EXPECT_EQ(values_at_fresh_form, (std::vector<float>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(dialog_on_repeat);
  EXPECT_EQ(LoadValues(), (std::vector<float>{5, 0, 0, 0, kAbsent, 0, 0, 0}));
  EXPECT_TRUE(MainMenuOn(1));
}

TEST(LoadForm, F1OnlyDuringTheFirstPass) {
  Session s;
  s.type(OpenAndType(2, {"1", "2"}));
  bool help_opened = false;
  s.keys().type_at(kF1, [] { return FormCellWaits(1, kXL); });
  s.keys().type_at(PlainKey('9'), [&] { return help_opened = WindowIs(2, 9, 5, 14, 71); });
  s.type(Keys({"3\r", "4\r", "\r", "\r", "\r"}));
  bool f1_off_in_dialog = false;
  s.keys().type_at(kF1, [&] {
    if (!DialogOn(2)) return false;
    f1_off_in_dialog = !platform::keyboard.enabled(platform::Trap::F1);
    return true;
  });
  s.type(kEnter);
  s.keys().type_at(kF1, BranchWindowWaits);
  s.type(Keys({"2\r", "7\r", "\r", "\r", kUp, "\r"}));
  const Outcome out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_TRUE(help_opened);
  EXPECT_TRUE(f1_off_in_dialog);
  EXPECT_EQ(LoadValues(), (std::vector<float>{1, 2, 3, 4, 7, 0, 0, 0}));
}

// F10 leaves at once: the data stay as typed, the absent rule is never
// applied.
TEST(LoadForm, F10EndsTheProgramWithoutACheck) {
  struct Case {
    const char* what;
    std::vector<Key> before;
    bool (*when)();
    int16_t entered;
  };
  const Case cases[] = {
      {"in a cell", OpenAndType(2, {"1", "2"}), [] { return FormCellWaits(1, kXL); }, 0},
      {"in the dialog", OpenAndType(2, {"1", "", "", "", "", ""}), [] { return DialogOn(2); }, 1},
      {"in the branch window",
       [] {
         auto k = OpenAndType(2, {"1", "", "", "", "", ""});
         k.push_back(kEnter);
         return k;
       }(),
       BranchWindowWaits, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    PresetSource();
    s.type(c.before);
    s.keys().type_at(kF10, c.when);
    const Outcome out = s.run_program();
    ASSERT_TRUE(out.exit_code.has_value());
    EXPECT_EQ(*out.exit_code, 0);
    EXPECT_EQ(circuit.LoadEntered, c.entered);
    EXPECT_EQ(circuit.Z1R, 1);
    EXPECT_EQ(circuit.Z2R, 0);
    EXPECT_EQ(s.keys().beeps, 0);
    ExpectSourceUntouched();
  }
}

}  // namespace
