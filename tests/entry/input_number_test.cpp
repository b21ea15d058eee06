#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "entry/input_number.h"
#include "entry/screen_frame.h"
#include "help/help_windows.h"
#include "platform/cp866.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "screen/window_stack.h"
#include "tests/support/screens.h"
#include "tests/support/session.h"

namespace {

using namespace testing_support;

// The cell of the field: window row 8, column 13 of a form window at
// (7, 7), that is screen row 15 from column 20, six columns wide.
constexpr int kCellRow = 15, kCellCol = 20;
std::string Cell() { return Text(kCellRow, kCellCol, 6); }

const std::string kTooLarge = "Модуль вводимого значения не больше 999 !             <Esc>";
const std::string kNegative = "Вводимое значение должно быть ПОЛОЖИТЕЛЬНО !             <Esc>";

// The field in a form window over the data-entry frame, with F1 bound
// to the source help as the source form binds it.
void OpenField() {
  entry::DrawScreenFrame(1);
  screen::MakeWindow(7, 7, 13, 67, 112, 2, 2, 0);
  platform::keyboard.bind(platform::Trap::F1, help::OnKeyHelpSource);
  platform::keyboard.enable(platform::Trap::F1, true);
}

enum class Bar { None, TooLarge, Negative };

struct FieldCase {
  const char* what;
  int16_t mode;
  std::vector<Key> keys;  // up to and including the Enter that returns or is refused
  Bar bar;
  // After a refusal: the key that dismisses the bar and the retyped entry.
  Key dismiss;
  std::vector<Key> after;
  float value;  // what the call returns
  const char* cell;  // the cell afterwards
};

const std::vector<FieldCase>& FieldCases() {
  static const std::vector<FieldCase> cases = {
      {"Enter on an empty cell", 0, Keys({"\r"}), Bar::None, {}, {}, 0, "      "},
      {"lone minus", 0, Keys({"-\r"}), Bar::None, {}, {}, 0, "-     "},
      {"lone point", 1, Keys({".\r"}), Bar::None, {}, {}, 0, ".     "},
      {"minus and point", 0, Keys({"-.\r"}), Bar::None, {}, {}, 0, "-.    "},
      {"9999 too large", 0, Keys({"9999\r"}), Bar::TooLarge, PlainKey('q'), Keys({"7\r"}), 7,
       "7     "},
      {"1000 too large", 1, Keys({"1000\r"}), Bar::TooLarge, kEsc, Keys({"7\r"}), 7, "7     "},
      {"999 and a point", 1, Keys({"999.\r"}), Bar::None, {}, {}, 999, "999.  "},
      {"point and 999", 1, Keys({".999\r"}), Bar::None, {}, {}, 0.999f, ".999  "},
      {"minus 5 in mode 1", 1, Keys({"-5\r"}), Bar::Negative, PlainKey('q'), Keys({"5\r"}), 5,
       "5     "},
      {"minus point 5 in mode 1", 1, Keys({"-.5\r"}), Bar::Negative, PlainKey('q'), Keys({".5\r"}),
       0.5f, ".5    "},
      // The Enter that dismisses the bar confirms nothing.
      {"minus 1.5 refused, retyped with a point", 1, Keys({"-1.5\r"}), Bar::Negative, kEnter,
       Keys({"1.5\r"}), 1.5f, "1.5   "},
      {"minus 0 in mode 1", 1, Keys({"-0\r"}), Bar::None, {}, {}, 0, "-0    "},
      {"minus 999 in mode 0", 0, Keys({"-999\r"}), Bar::None, {}, {}, -999, "-999  "},
      {"fifth character dropped", 0, Keys({"12.34\r"}), Bar::None, {}, {}, 12.3f, "12.3  "},
      {"fifth minus dropped", 0, Keys({"-.12-\r"}), Bar::None, {}, {}, -0.12f, "-.12  "},
      {"fifth character dropped, Backspace makes room",
       0,
       Keys({"12.34\b5\r"}),
       Bar::None,
       {},
       {},
       12.5f,
       "12.5  "},
      {"second point dropped", 0, Keys({"1.5.\r"}), Bar::None, {}, {}, 1.5f, "1.5   "},
      {"Backspace over the point allows a new one",
       0,
       Keys({"1.\b5.2\r"}),
       Bar::None,
       {},
       {},
       15.2f,
       "15.2  "},
      // A comma is the point typed the Russian way, under the same rules.
      {"comma as the point", 1, Keys({"0,5\r"}), Bar::None, {}, {}, 0.5f, "0.5   "},
      {"comma after a point dropped", 0, Keys({"1.5,\r"}), Bar::None, {}, {}, 1.5f, "1.5   "},
      {"point after a comma dropped", 0, Keys({"1,5.\r"}), Bar::None, {}, {}, 1.5f, "1.5   "},
      {"comma counts towards four characters",
       0,
       Keys({"-1,25\r"}),
       Bar::None,
       {},
       {},
       -1.2f,
       "-1.2  "},
      {"Backspace over the comma allows a point",
       0,
       Keys({"2,\b.5\r"}),
       Bar::None,
       {},
       {},
       2.5f,
       "2.5   "},
      {"comma and 999 in mode 1", 1, Keys({"999,\r"}), Bar::None, {}, {}, 999, "999.  "},
      // The keys of the point and the comma under a Russian layout, in
      // either case.
      {"ю as the point",
       1,
       Keys({platform::Cp866("1ю5"), "\r"}),
       Bar::None,
       {},
       {},
       1.5f,
       "1.5   "},
      {"Ю as the point",
       0,
       Keys({platform::Cp866("-Ю25"), "\r"}),
       Bar::None,
       {},
       {},
       -0.25f,
       "-.25  "},
      {"б as the point",
       1,
       Keys({platform::Cp866("2б5"), "\r"}),
       Bar::None,
       {},
       {},
       2.5f,
       "2.5   "},
      {"Б after a point dropped",
       0,
       Keys({platform::Cp866("3.Б5"), "\r"}),
       Bar::None,
       {},
       {},
       3.5f,
       "3.5   "},
      {"minus only in front", 0, Keys({"5-\r"}), Bar::None, {}, {}, 5, "5     "},
      {"Backspace to empty, then a minus", 0, Keys({"5\b-3\r"}), Bar::None, {}, {}, -3, "-3    "},
      {"ignored keys",
       0,
       Keys({"\b1", "\x1b", "a", "Z", " ", kUp, kDown, kLeft, kPgUp, kPgDn, kHome, ExtendedKey('7'),
             ExtendedKey('.'), "2\r"}),
       Bar::None,
       {},
       {},
       12,
       "12    "},
      // A digit closes the about or help window, so it proves the function
      // key reached its handler and not the field.
      {"F5 keeps the text", 0, Keys({"1", kF5, "9", "2\r"}), Bar::None, {}, {}, 12, "12    "},
      {"F1 keeps the text", 0, Keys({"1.", kF1, "9", "2\r"}), Bar::None, {}, {}, 1.2f, "1.2   "},
  };
  return cases;
}

TEST(InputNumber, TableOfKeySequences) {
  for (const FieldCase& c : FieldCases()) {
    SCOPED_TRACE(c.what);
    Session s;
    s.start_up();
    float value = 123;
    s.type(c.keys);
    std::string message;
    uint8_t bar_attr = 0;
    int beeps_at_bar = -1;
    std::string cell_after_bar;
    float value_after_bar = -1;
    if (c.bar != Bar::None) {
      s.keys().type_at(c.dismiss, [&] {
        if (!MessageBarWaits(2)) return false;
        message = Text(25, 16, 62);
        bar_attr = Attr(25, 1);
        beeps_at_bar = s.keys().beeps;
        return true;
      });
      bool first = true;
      for (const Key& k : c.after) {
        if (first) {
          s.keys().type_at(k, [&] {
            if (screen::CurrentWindow() != 1 || Char(kCellRow, kCellCol) != 220) return false;
            cell_after_bar = Cell();
            value_after_bar = value;
            return true;
          });
          first = false;
        } else {
          s.type(k);
        }
      }
    }
    const Outcome out = s.run([&] {
      OpenField();
      entry::InputNumber(8, 13, value, c.mode);
    });
    ASSERT_FALSE(out.script_ended);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(Cell(), c.cell);
    EXPECT_EQ(screen::CurrentWindow(), 1);
    switch (c.bar) {
      case Bar::None:
        EXPECT_EQ(s.keys().beeps, 0);
        break;
      case Bar::TooLarge:
      case Bar::Negative: {
        const std::string& expected = c.bar == Bar::TooLarge ? kTooLarge : kNegative;
        EXPECT_EQ(message.substr(0, expected.size()), expected);
        EXPECT_EQ(bar_attr, 0x4E);
        EXPECT_EQ(beeps_at_bar, 1);
        EXPECT_EQ(s.keys().beeps, 1);
        EXPECT_EQ(cell_after_bar, "▄     ");
        EXPECT_EQ(value_after_bar, 0);
        break;
      }
    }
  }
}

TEST(InputNumber, ReadsNumbersWithoutTheLocale) {
  struct Reading {
    const char* text;
    float value;
  };
  const Reading readings[] = {{"", 0},       {"-", 0},         {".", 0},
                              {"-.", 0},     {"1.5", 1.5f},    {"-.5", -0.5f},
                              {"999.", 999}, {".001", 0.001f}, {"0.1", 0.1f}};
  for (const Reading& r : readings) EXPECT_EQ(entry::FNEntryValue(r.text), r.value) << r.text;
  // -0 stays a negative zero, which the non-negative mode lets through.
  EXPECT_TRUE(std::signbit(entry::FNEntryValue("-0")));
}

TEST(InputNumber, RefusesAFinishedNumberAboveTheLimitOrNegativeInMode1) {
  using entry::Refusal;
  struct Case {
    float value;
    int16_t mode;
    Refusal refusal;
  };
  const Case cases[] = {
      {999, 1, Refusal::None},         {999.9f, 0, Refusal::TooLarge},
      {1000, 1, Refusal::TooLarge},  // the bound is tested first
      {-999, 0, Refusal::None},        {-999, 2, Refusal::None},
      {-0.001f, 1, Refusal::Negative}, {-0.0f, 1, Refusal::None},
      {0, 1, Refusal::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entry::FNRefusal(c.value, c.mode), c.refusal) << c.value << " mode " << c.mode;
  }
}

// Keys that arrive together, in a single read, as after a pause of the
// program: the script's keys come one a read after these.
class Burst : public platform::HeadlessBackend {
 public:
  explicit Burst(std::vector<Key> keys) : burst_(std::move(keys)) {}
  void read_keys(std::deque<Key>& out, int timeout_ms) override {
    if (!burst_.empty() && timeout_ms < 0) {
      out.insert(out.end(), burst_.begin(), burst_.end());
      burst_.clear();
      return;
    }
    HeadlessBackend::read_keys(out, timeout_ms);
  }

 private:
  std::vector<Key> burst_;
};

// F5 in the middle of the burst: the about window takes the key after it
// and closes; what the field had before comes first, then what the window
// left.
TEST(InputNumber, KeysQueuedBeforeAFunctionKeyGoAheadOfThoseItsWindowLeft) {
  Session s;
  s.start_up();
  Burst burst({PlainKey('1'), PlainKey('2'), kF5, PlainKey('x'), PlainKey('3')});
  platform::SetBackend(&burst);
  struct Opened : screen::WindowProbe {
    void opened(int n) override { rows.push_back(screen::win.WinRow[n]); }
    void removed(int) override {}
    std::vector<int> rows;
  } opened;
  burst.type(kEnter);
  float value = 0;
  const Outcome out = s.run([&] {
    OpenField();
    screen::window_probe = &opened;
    entry::InputNumber(8, 13, value, 0);
  });
  screen::window_probe = nullptr;
  platform::SetBackend(&s.keys());
  ASSERT_FALSE(out.script_ended);
  EXPECT_EQ(opened.rows, std::vector<int>{5});  // the about window, and no other
  EXPECT_EQ(value, 123);
  EXPECT_EQ(Cell(), "123   ");
}

TEST(InputNumber, EachCallStartsFromAnEmptyCell) {
  Session s;
  s.start_up();
  float first = 0, second = 0;
  s.type(Keys({"1.5\r", "2\r"}));
  s.run([&] {
    OpenField();
    entry::InputNumber(8, 13, first, 0);
    entry::InputNumber(8, 13, second, 0);
  });
  EXPECT_EQ(first, 1.5f);
  // Had the text or the point been kept, "2" would have read 1.52 or been
  // dropped after four characters.
  EXPECT_EQ(second, 2);
}

// The bar is a window 25 rows high at row 25: row 25 and the 24 hidden
// rows below it are covered and all given back; function keys work over
// it and it keeps waiting.
TEST(MessageBar, CoversRow25AndTheHiddenRowsAndRestoresThem) {
  Session s;
  s.start_up();
  float value = 0;
  auto hidden_rows = [] {
    return std::vector<uint16_t>(platform::video.cell.begin() + 25 * 80,
                                 platform::video.cell.begin() + 50 * 80);
  };
  std::vector<uint16_t> row25_before, hidden_before;
  // The first "9" of 9999 arrives once the field waits.
  s.keys().type_at(PlainKey('9'), [&] {
    if (screen::CurrentWindow() != 1) return false;
    // Something to find again in the hidden rows.
    platform::video.at(30, 5) = 0x1741;
    platform::video.at(49, 80) = 0x2142;
    const std::vector<uint16_t> all = Snapshot();
    row25_before.assign(all.begin() + 24 * 80, all.end());
    hidden_before = hidden_rows();
    return true;
  });
  s.type(Keys({"999\r"}));
  bool filled = false;
  s.keys().type_at(kF5, [&] {
    if (!MessageBarWaits(2)) return false;
    filled = Attr(25, 1) == 0x4E && Attr(25, 80) == 0x4E && Attr(30, 5) == 0x4E &&
             Char(30, 5) == ' ' && Attr(49, 80) == 0x4E && platform::video.at(50, 1) == 0;
    return true;
  });
  std::string row25_under_about;
  s.keys().type_at(PlainKey('x'), [&] {
    if (screen::CurrentWindow() != 3 || screen::win.WinRow[3] != 5) return false;
    row25_under_about = RowText(25);
    return true;
  });
  // The about window is gone; the bar still waits for its own key.
  s.keys().type_at(PlainKey('y'), [] { return MessageBarWaits(2); });
  std::vector<uint16_t> row25_after, hidden_after;
  std::string cell_after;
  s.keys().type_at(PlainKey('5'), [&] {
    if (screen::CurrentWindow() != 1 || Char(kCellRow, kCellCol) != 220) return false;
    const std::vector<uint16_t> all = Snapshot();
    row25_after.assign(all.begin() + 24 * 80, all.end());
    hidden_after = hidden_rows();
    cell_after = Cell();
    return true;
  });
  s.type(kEnter);
  const Outcome out = s.run([&] {
    OpenField();
    entry::InputNumber(8, 13, value, 1);
  });
  ASSERT_FALSE(out.script_ended);
  EXPECT_TRUE(filled);
  EXPECT_EQ(row25_under_about.substr(0, 15), std::string(15, ' '));
  EXPECT_EQ(row25_under_about.substr(15, kTooLarge.size()), kTooLarge);
  EXPECT_EQ(row25_after, row25_before);
  EXPECT_EQ(hidden_after, hidden_before);
  EXPECT_EQ(cell_after, "▄     ");
  EXPECT_EQ(value, 5);
  EXPECT_EQ(s.keys().beeps, 1);
}

TEST(MessageBar, F10InTheBarEndsTheProgram) {
  Session s;
  s.start_up();
  float value = 42;
  s.type(Keys({"-1\r"}));
  s.keys().type_at(kF10, [] { return MessageBarWaits(2); });
  const Outcome out = s.run([&] {
    OpenField();
    entry::InputNumber(8, 13, value, 1);
  });
  ASSERT_TRUE(out.exit_code.has_value());
  EXPECT_EQ(*out.exit_code, 0);
}

}  // namespace
