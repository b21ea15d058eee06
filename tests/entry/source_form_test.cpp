/*
 * Plays whole sessions of the program from scripted keys, entering the source form through the
 * main menu, and checks the stored circuit values together with the screen. Each test queues its
 * keys first and only then calls run_program. A key given with a condition waits until that
 * condition holds, so the same lambda can look at the screen at a known moment. Those lambdas
 * write to locals by reference, so the locals must outlive the run. Screen state read after the
 * run is what was showing when the keys ran out.
 */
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

// Screen columns of the five cells on row 15, in element order.
constexpr int kCellCol[5] = {20, 30, 39, 50, 60};

// The order is that of the cells on the form, so element n is at index n - 1. ElementNumbers
// relies on this when it builds its expected values.
std::vector<float> SourceValues() {
  return {circuit.SourceEmf, circuit.LineR, circuit.LineX, circuit.NeutralR, circuit.NeutralX};
}

// Elements count from 1 as on the form: element 3 looks at column 39.
bool FormCellWaits(int element) {
  return WindowIs(1, 7, 7, 13, 67) && CellWaitsAt(15, kCellCol[element - 1]);
}

bool ElementWindowWaits() { return WindowIs(2, 19, 40, 5, 36) && CellWaitsAt(21, 69); }

// A load that the source form must leave alone.
void PresetLoad() {
  circuit.Z1R = 10;
  circuit.Z2Xc = 20;
  circuit.Z2R = model::ABSENT_BRANCH_R;
  circuit.LoadEntered = 1;
}

void ExpectLoadUntouched() {
  EXPECT_EQ(circuit.Z1R, 10);
  EXPECT_EQ(circuit.Z2Xc, 20);
  EXPECT_EQ(circuit.Z2R, model::ABSENT_BRANCH_R);
  EXPECT_EQ(circuit.LoadEntered, 1);
}

// The 'x' has no work of its own; it gives the condition a moment to look at the main menu after
// the form is left.
TEST(SourceForm, AcceptedAtOnceBackToTheMenuOnEntryOne) {
  Session s;
  PresetLoad();
  // Each string fills one cell and is followed by Enter, so an empty string leaves the cell at 0.
  s.type(OpenAndType(1, {"220", "0.5", "1.2", "3", "4.5"}));
  // The first dialog opens on "Принять это": the main menu returned 1.
  bool dialog_on_accept = false;
  // The assignment both records the result and releases the key; if the dialog never stands on
  // entry 1, the flag stays false.
  s.keys().type_at(kEnter, [&] { return dialog_on_accept = DialogOn(1); });
  bool menu_on_one = false;
  s.keys().type_at(PlainKey('x'), [&] { return menu_on_one = MainMenuOn(1); });
  const Outcome out = s.run_program();
  // Nothing in the script leaves the program, so the run ends when the menu asks for a key and
  // none is left.
  ASSERT_TRUE(out.script_ended);
  EXPECT_TRUE(dialog_on_accept);
  EXPECT_TRUE(menu_on_one);
  EXPECT_EQ(SourceValues(), (std::vector<float>{220, 0.5f, 1.2f, 3, 4.5f}));
  EXPECT_EQ(circuit.SourceEntered, 1);
  EXPECT_EQ(model::work.FormDone, 1);
  ExpectLoadUntouched();
}

TEST(SourceForm, ChangeOneElementBlanksItsCellAndKeepsTheOthers) {
  Session s;
  PresetLoad();
  s.type(OpenAndType(1, {"220", "0.5", "1.25", "3", "4.5"}));
  // Down moves the dialog from entry 1 to entry 2, Enter opens the element window, and 3 picks the
  // third cell, which holds 1.25.
  s.type(Keys({kDown, "\r", "3\r"}));
  std::string cell_when_retyped;
  s.keys().type_at(PlainKey('7'), [&] {
    if (!FormCellWaits(3) || screen::CurrentWindow() != 1) return false;
    cell_when_retyped = Text(15, 39, 6);
    return true;
  });
  s.type(kEnter);
  // After a change the dialog opens on "Изменить".
  bool dialog_on_change = false;
  s.keys().type_at(kUp, [&] { return dialog_on_change = DialogOn(2); });
  s.type(kEnter);
  const Outcome out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  // The waiting mark and five blanks: nothing of the old 1.25 is left in the cell.
  EXPECT_EQ(cell_when_retyped, "▄     ");
  EXPECT_TRUE(dialog_on_change);
  EXPECT_EQ(SourceValues(), (std::vector<float>{220, 0.5f, 7, 3, 4.5f}));
  EXPECT_EQ(circuit.SourceEntered, 1);
  EXPECT_TRUE(MainMenuOn(1));
  ExpectLoadUntouched();
}

// The changed element is a value like the others: not negative.
TEST(SourceForm, TheChangedCellRefusesANegativeNumber) {
  Session s;
  s.type(OpenAndType(1, {"220", "0.5", "1.2", "3", "4.5"}));
  s.type(Keys({kDown, "\r", "1\r", "-5\r"}));
  std::string message;
  s.keys().type_at(PlainKey('q'), [&] {
    if (!MessageBarWaits(2)) return false;
    message = Text(25, 16, 44);
    return true;
  });
  s.keys().type_at(PlainKey('7'), [] { return FormCellWaits(1) && screen::CurrentWindow() == 1; });
  // Enter confirms the 7 typed after the refusal, then Up and Enter accept, since the dialog now
  // opens on entry 2.
  s.type(Keys({"\r", kUp, "\r"}));
  const Outcome out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_EQ(message, "Вводимое значение должно быть ПОЛОЖИТЕЛЬНО !");
  EXPECT_EQ(s.keys().beeps, 1);
  EXPECT_EQ(SourceValues(), (std::vector<float>{7, 0.5f, 1.2f, 3, 4.5f}));
  EXPECT_EQ(circuit.SourceEntered, 1);
  EXPECT_TRUE(MainMenuOn(1));
}

// A zero among the five, typed in the first pass or by a change, shows the
// message and starts a fresh form: everything typed is gone.
TEST(SourceForm, AZeroShowsTheMessageAndAFreshForm) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
  };
  const std::vector<Case> cases = {
      {"empty cell in the first pass", OpenAndType(1, {"220", "0.5", "", "3", "4.5"})},
      {"zero in the first pass", OpenAndType(1, {"220", "0.5", "1", "3", "0"})},
      {"changed to zero",
       [] {
         auto k = OpenAndType(1, {"220", "0.5", "1.2", "3", "4.5"});
         // Element 2 is chosen and its blanked cell is left with a bare Enter, which reads as 0
         // and replaces the 0.5.
         const auto change = Keys({kDown, "\r", "2\r", "\r"});
         k.insert(k.end(), change.begin(), change.end());
         return k;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    PresetLoad();
    s.type(c.keys);
    int beeps_at_message = -1;
    s.keys().type_at(PlainKey('q'), [&] {
      if (!IncompleteMessageWaits()) return false;
      beeps_at_message = s.keys().beeps;
      return true;
    });
    const Outcome out = s.run_program();
    ASSERT_TRUE(out.script_ended);
    EXPECT_EQ(beeps_at_message, 1);
    // The fresh form waits at its first cell, with the other cells empty.
    EXPECT_TRUE(FormCellWaits(1));
    for (int e = 2; e <= 5; ++e) EXPECT_EQ(Text(15, kCellCol[e - 1], 5), "     ") << e;
    // Parentheses matter here: they give five zeros, while braces would give the two values 5 and
    // 0.
    EXPECT_EQ(SourceValues(), (std::vector<float>(5, 0)));
    EXPECT_EQ(circuit.SourceEntered, 0);
    EXPECT_TRUE(platform::keyboard.enabled(platform::Trap::F1));
    EXPECT_EQ(Text(25, 22, 7), "В В О Д");
    ExpectLoadUntouched();
  }
}

TEST(SourceForm, RepeatStartsOverAndTheNextDialogOpensOnRepeat) {
  Session s;
  s.type(OpenAndType(1, {"220", "0.5", "1.2", "3", "4.5"}));
  s.type(Keys({kDown, kDown}));
  std::vector<float> values_at_fresh_form;
  s.keys().type_at(kEnter, [] { return DialogOn(3); });
  s.keys().type_at(PlainKey('1'), [&] {
    if (!FormCellWaits(1)) return false;
    // Taken before the first cell is confirmed, so it shows that the repeat itself cleared the
    // values. The load form keeps its old ones in the same situation.
    values_at_fresh_form = SourceValues();
    return true;
  });
  s.type(Keys({"\r", "2\r", "3\r", "4\r", "5\r"}));
  bool dialog_on_repeat = false;
  s.keys().type_at(kUp, [&] { return dialog_on_repeat = DialogOn(3); });
  s.type(Keys({kUp, "\r"}));
  const Outcome out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_EQ(values_at_fresh_form, (std::vector<float>(5, 0)));
  EXPECT_TRUE(dialog_on_repeat);
  EXPECT_EQ(SourceValues(), (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(circuit.SourceEntered, 1);
}

TEST(SourceForm, EscInTheDialogReopensItOnAccept) {
  Session s;
  s.type(OpenAndType(1, {"1", "2", "3", "4", "5"}));
  // Esc is pressed while entry 2 is selected, so reopening on entry 1 shows that the position is
  // not kept.
  s.type(Keys({kDown, "\x1b"}));
  bool reopened_on_accept = false;
  s.keys().type_at(kEnter, [&] { return reopened_on_accept = DialogOn(1); });
  const Outcome out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_TRUE(reopened_on_accept);
  EXPECT_TRUE(MainMenuOn(1));
  EXPECT_EQ(circuit.SourceEntered, 1);
  EXPECT_EQ(SourceValues(), (std::vector<float>{1, 2, 3, 4, 5}));
}

// The number is rounded as floor(EditNumber + 0.1) in double precision;
// outside 1 to 5 the window opens again without a word.
TEST(SourceForm, ElementNumbers) {
  struct Case {
    const char* typed;
    int element;  // 0: the window opens again
  };
  // 4.95 gives floor(5.05) = 5 and 0.85 gives floor(0.95) = 0. The pair 1.9 and 5.9 depends on
  // float storage: 1.9f lies just below 1.9, so the sum stays under 2 and gives 1, while 5.9f lies
  // just above 5.9, so the sum passes 6 and is out of range. Adding in single precision would
  // round the first sum up to 2.
  const Case cases[] = {{"-3", 0},   {"6", 0},   {"4.95", 5}, {"0.85", 0}, {"0.95", 1},
                        {"2.95", 3}, {"1.9", 1}, {"5.9", 0},  {"0", 0},    {"-999", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Session s;
    s.type(OpenAndType(1, {"11", "12", "13", "14", "15"}));
    s.type(Keys({kDown, "\r", c.typed, "\r"}));
    bool reopened = false;
    if (c.element == 0) {
      // Element 2 from the window that opened again.
      s.keys().type_at(PlainKey('2'), [&] { return reopened = ElementWindowWaits(); });
      s.type(kEnter);
    }
    s.type(Keys({"9\r", kUp, "\r"}));
    const Outcome out = s.run_program();
    ASSERT_TRUE(out.script_ended);
    // A rejected number is followed by element 2, so typing 6 ends with {11, 9, 13, 14, 15}.
    const int changed = c.element == 0 ? 2 : c.element;
    std::vector<float> expected = {11, 12, 13, 14, 15};
    expected[changed - 1] = 9;
    EXPECT_EQ(SourceValues(), expected);
    EXPECT_EQ(model::work.Idx, changed);
    EXPECT_EQ(reopened, c.element == 0);
    // No beep even for -3 and -999: the element window takes a minus and lets the range check
    // reject it, unlike the value cells and the load form's branch window.
    EXPECT_EQ(s.keys().beeps, 0);
    EXPECT_TRUE(MainMenuOn(1));
  }
}

// Help belongs to the first pass: F1 in the dialog and in the element
// window goes to them as an ordinary key and changes nothing.
TEST(SourceForm, F1OnlyDuringTheFirstPass) {
  Session s;
  s.type(OpenAndType(1, {"1", "2"}));
  bool help_opened = false;
  s.keys().type_at(kF1, [] { return FormCellWaits(3); });
  // The 9 closes the help. Had it reached the third cell, the value would read 93 instead of 3.
  s.keys().type_at(PlainKey('9'), [&] { return help_opened = WindowIs(2, 11, 5, 12, 71); });
  s.type(Keys({"3\r", "4\r", "5\r"}));
  bool f1_off_in_dialog = false;
  s.keys().type_at(kF1, [&] {
    if (!DialogOn(1)) return false;
    f1_off_in_dialog = !platform::keyboard.enabled(platform::Trap::F1);
    return true;
  });
  // A single Down still reaches entry 2, so the F1 before it did not move the selection.
  s.type(Keys({kDown, "\r"}));
  s.keys().type_at(kF1, ElementWindowWaits);
  s.type(Keys({"4\r", "8\r", kUp, "\r"}));
  const Outcome out = s.run_program();
  ASSERT_TRUE(out.script_ended);
  EXPECT_TRUE(help_opened);
  EXPECT_TRUE(f1_off_in_dialog);
  // The digit that closed the help went nowhere else.
  EXPECT_EQ(SourceValues(), (std::vector<float>{1, 2, 3, 8, 5}));
  EXPECT_TRUE(MainMenuOn(1));
}

// F10 ends the program from any moment of the form without checking the
// data: no message, no flag.
TEST(SourceForm, F10EndsTheProgramWithoutACheck) {
  struct Case {
    const char* what;
    std::vector<Key> before;
    bool (*when)();
    int16_t entered;
  };
  // A zero in the first cell brings no message by itself, because completeness is checked after
  // the fifth cell. 2000 is over the limit of 999 and raises the bar. In the last two cases the
  // check has already passed, so SourceEntered is 1 and F10 leaves it so.
  const Case cases[] = {
      {"in a cell", OpenAndType(1, {"0", "2"}), [] { return FormCellWaits(3); }, 0},
      {"in the message bar", OpenAndType(1, {"0", "2000"}), [] { return MessageBarWaits(2); }, 0},
      {"in the dialog", OpenAndType(1, {"1", "2", "3", "4", "5"}), [] { return DialogOn(1); }, 1},
      {"in the element window",
       [] {
         auto k = OpenAndType(1, {"1", "2", "3", "4", "5"});
         k.push_back(kDown);
         k.push_back(kEnter);
         return k;
       }(),
       ElementWindowWaits, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.type(c.before);
    s.keys().type_at(kF10, c.when);
    const Outcome out = s.run_program();
    // Here the program ends by itself with an exit code, where the other tests run out of keys.
    ASSERT_TRUE(out.exit_code.has_value());
    EXPECT_EQ(*out.exit_code, 0);
    EXPECT_EQ(circuit.SourceEntered, c.entered);
    EXPECT_EQ(circuit.SourceEmf, c.entered == 1 ? 1.0f : 0.0f);
    // The message bar beeps; nothing else may.
    EXPECT_EQ(s.keys().beeps, std::string(c.what) == "in the message bar" ? 1 : 0);
  }
}

}  // namespace
