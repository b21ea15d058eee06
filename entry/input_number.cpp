#include "entry/input_number.h"

#include <algorithm>
#include <charconv>
#include <string>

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

// The character a key offers to the text, or 0. A comma is the point
// typed the Russian way and enters the text as the point; so do "ю" and
// "б", which a Russian layout puts on the keys of the point and the comma,
// and which no number holds.
char NumberChar(const platform::Key& key) {
  static const std::string kPoints = Cp866(",юЮбБ");
  if (key.size() != 1) return 0;
  const char c = key[0];
  if (kPoints.find(c) != std::string::npos) return '.';
  return (c >= '0' && c <= '9') || c == '.' || c == '-' ? c : '\0';
}

// Writes into the cell, never over the current window's right frame: a
// four-character number with its marker may reach it in a narrow window.
void WriteCell(const int16_t& row, const int16_t& col, std::string_view text) {
  const int n = screen::CurrentWindow();
  if (n > 0) {
    const int room = screen::win.WinWidth[n] - 1 - col;
    if (room <= 0) return;
    text = text.substr(0, std::min(text.size(), static_cast<size_t>(room)));
  }
  screen::WPrint(row, col, text);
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

// Typing, step 4: what cannot be taken is dropped without a sign.
void OfferChar(const int16_t& row, const int16_t& col, char c) {
  if (field.EntryText.size() >= static_cast<size_t>(EntryField::EntryMaxLength)) return;
  if (c == '.' && field.EntryHasPoint != 0) return;
  if (c == '-' && !field.EntryText.empty()) return;
  field.EntryText += c;
  if (c == '.') field.EntryHasPoint = 1;
  WriteCell(row, col, field.EntryText + Marker());
}

// Typing, step 5. Two blanks wipe the old last character and the marker.
void EraseChar(const int16_t& row, const int16_t& col) {
  static const std::string kTwoBlanks = "  ";
  if (field.EntryText.back() == '.') field.EntryHasPoint = 0;
  field.EntryText.pop_back();
  WriteCell(row, col, field.EntryText + kTwoBlanks);
  WriteCell(row, col, field.EntryText + Marker());
}

// Rejecting, 1 to 7: the bar, then an empty cell to type in again.
void RefuseNumber(const int16_t& row, const int16_t& col, float& value, Refusal refusal) {
  static const std::string kTooLarge =
      Cp866("Модуль вводимого значения не больше 999 !             <Esc>");
  static const std::string kNegative =
      Cp866("Вводимое значение должно быть ПОЛОЖИТЕЛЬНО !             <Esc>");
  static const std::string kWipe = Cp866("▄    ");
  ShowMessageBar(refusal == Refusal::TooLarge ? kTooLarge : kNegative);
  field.EntryText.clear();
  field.EntryHasPoint = 0;
  value = 0;
  WriteCell(row, col, kWipe);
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

Refusal FNRefusal(float value, int16_t mode) {
  // Only the upper bound needs a test: four characters with the minus in
  // front cannot go below -999.
  if (value > EntryField::EntryMaxValue) return Refusal::TooLarge;
  if (mode == 1 && value < 0) return Refusal::Negative;
  return Refusal::None;
}

void InputNumber(const int16_t& row, const int16_t& col, float& value, const int16_t& mode) {
  // An empty cell with its marker to type into.
  field.EntryText.clear();
  field.EntryHasPoint = 0;
  WriteCell(row, col, Marker());
  for (;;) {
    const platform::Key key = platform::keyboard.wait();
    if (key == platform::PlainKey(platform::kEnter)) {
      // Confirming: the marker goes, the text stays as typed and is read.
      WriteCell(row, col, field.EntryText + " ");
      value = FNEntryValue(field.EntryText);
      // Within the bound and of the sign the cell allows, it is taken.
      const Refusal refusal = FNRefusal(value, mode);
      if (refusal == Refusal::None) return;
      RefuseNumber(row, col, value, refusal);
    } else if (const char c = NumberChar(key); c != 0) {
      OfferChar(row, col, c);
    } else if (key == platform::PlainKey(platform::kBackspace) && !field.EntryText.empty()) {
      EraseChar(row, col);
    }
    // Every other key is ignored.
  }
}

}  // namespace entry
