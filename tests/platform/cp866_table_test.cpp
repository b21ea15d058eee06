/*
 * Walks all 256 codes of the code page 866 table, checking that each shows as a printable glyph
 * one column wide and that codes 1 to 255 convert to Unicode and back without loss, then pins
 * individual glyphs.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>

#include "platform/cp866.h"

namespace {

using platform::Cp866ToUnicode;
using platform::UnicodeToCp866;

// Everything the terminal is sent for a cell comes from this table, so no
// entry may be a control character or take other than one column.
TEST(Cp866Table, EveryCodeIsOnePrintableGlyphOfItsOwn) {
  std::set<char32_t> glyphs;
  for (int code = 0; code < 256; ++code) {
    const char32_t ch = Cp866ToUnicode(static_cast<uint8_t>(code));
    EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) << "code " << code;
    // Code 0 shows as a space, like code 32, so it is left out and the other 255 must all differ.
    if (code != 0) glyphs.insert(ch);
  }
  EXPECT_EQ(glyphs.size(), 255u);
  EXPECT_EQ(Cp866ToUnicode(0), U' ');
}

TEST(Cp866Table, EveryGlyphTakesOneColumn) {
  // Copied into a string because a later setlocale call may overwrite the buffer; wcwidth depends
  // on this locale.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int code = 0; code < 256; ++code) {
    const auto ch = static_cast<wchar_t>(Cp866ToUnicode(static_cast<uint8_t>(code)));
    EXPECT_EQ(wcwidth(ch), 1) << "code " << code;
  }
  std::setlocale(LC_CTYPE, before.c_str());
}

TEST(Cp866Table, GlyphsLeadBackToTheirCodes) {
  // Starts at 1 because a space leads back to 32, not 0.
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(UnicodeToCp866(Cp866ToUnicode(static_cast<uint8_t>(code))), code);
  }
  EXPECT_EQ(UnicodeToCp866(U'€'), -1);
}

TEST(Cp866Table, TheGlyphsTheScreensRelyOn) {
  struct Case {
    int code;
    char32_t glyph;
  };
  // The small Cyrillic letters are split: п is 175 but the next letter, р, is 224, so both edges
  // are pinned.
  const Case cases[] = {{17, U'◄'},  {24, U'↑'},  {25, U'↓'},  {220, U'▄'}, {221, U'▌'},
                        {222, U'▐'}, {201, U'╔'}, {205, U'═'}, {186, U'║'}, {188, U'╝'},
                        {218, U'┌'}, {196, U'─'}, {179, U'│'}, {217, U'┘'}, {181, U'╡'},
                        {198, U'╞'}, {128, U'А'}, {175, U'п'}, {224, U'р'}, {239, U'я'}};
  for (const auto& c : cases)
    EXPECT_EQ(Cp866ToUnicode(static_cast<uint8_t>(c.code)), c.glyph) << "code " << c.code;
}

}  // namespace
