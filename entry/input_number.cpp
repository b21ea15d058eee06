#include "entry/input_number.h"

#include <charconv>

#include "platform/backend.h"
#include "platform/cp866.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"

namespace entry {
namespace {

using platform::Cp866;

const std::string& Marker() {
  static const std::string kMarker = Cp866("▄ ");
  return kMarker;
}

bool IsNumberChar(const platform::Key& key) {
  if (key.size() != 1) return false;
  const char c = key[0];
  return (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Row 25 only is on the screen; the bar's other 24 rows lie in display
// memory below it, written and restored unseen.
void ShowMessageBar(std::string_view message) {
  platform::Beep();
  const int16_t attr = screen::FNColorAttr(14, 4);
  screen::MakeWindow(25, 1, 25, 80, attr, 0, 0, 0);
  screen::WPrint(0, 15, message);
  (void)platform::keyboard.wait();
  screen::RemoveWindow();
}

}  // namespace

float FNEntryValue(std::string_view text) {
  float value = 0;
  // The text holds a minus only in front and one point at most, which is
  // exactly what from_chars reads; without a digit it fails and 0 stands.
  const std::from_chars_result read =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return read.ec == std::errc{} ? value : 0.0f;
}

void InputNumber(const int16_t& row, const int16_t& col, float& value, const int16_t& mode) {
  static const std::string kTooLarge =
      Cp866("Модуль вводимого значения не больше 999 !             <Esc>");
  static const std::string kNegative =
      Cp866("Вводимое значение должно быть ПОЛОЖИТЕЛЬНО !             <Esc>");
  static const std::string kTwoBlanks = "  ";
  static const std::string kWipe = Cp866("▄    ");

  // Typing a number, step 1.
  field.EntryText.clear();
  field.EntryHasPoint = 0;
  screen::WPrint(row, col, Marker());
  for (;;) {
    // 2.
    const platform::Key key = platform::keyboard.wait();
    // 3.
    if (key == platform::PlainKey(platform::kEnter)) {
      // Confirming, 1: the marker goes, the text stays as typed.
      screen::WPrint(row, col, field.EntryText + " ");
      // 2.
      value = FNEntryValue(field.EntryText);
      // 3 to 5. Only the upper bound needs a test: four characters with
      // the minus in front cannot go below -999.
      const std::string* refusal = nullptr;
      if (value > EntryField::EntryMaxValue) {
        refusal = &kTooLarge;
      } else if (mode == 1 && value < 0) {
        refusal = &kNegative;
      } else {
        return;
      }
      // Rejecting, 1 to 5.
      ShowMessageBar(*refusal);
      // 6.
      field.EntryText.clear();
      field.EntryHasPoint = 0;
      value = 0;
      // 7.
      screen::WPrint(row, col, kWipe);
      continue;
    }
    // 4. What cannot be taken is dropped without a sign.
    if (IsNumberChar(key)) {
      const char c = key[0];
      if (field.EntryText.size() >= static_cast<size_t>(EntryField::EntryMaxLength)) continue;
      if (c == '.' && field.EntryHasPoint != 0) continue;
      if (c == '-' && !field.EntryText.empty()) continue;
      field.EntryText += c;
      if (c == '.') field.EntryHasPoint = 1;
      screen::WPrint(row, col, field.EntryText + Marker());
      continue;
    }
    // 5. Two blanks wipe the old last character and the marker.
    if (key == platform::PlainKey(platform::kBackspace) && !field.EntryText.empty()) {
      if (field.EntryText.back() == '.') field.EntryHasPoint = 0;
      field.EntryText.pop_back();
      screen::WPrint(row, col, field.EntryText + kTwoBlanks);
      screen::WPrint(row, col, field.EntryText + Marker());
    }
    // 6. Every other key is ignored.
  }
}

}  // namespace entry
