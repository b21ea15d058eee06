/*
 * Checks how a text-mode attribute byte becomes the look of a terminal cell when the terminal has
 * sixteen colours, eight or none. Two tables pin exact looks for chosen attributes, and loops over
 * all 256 bytes check that visible attributes stay distinct and that colour numbers stay in range.
 * The remaining tests cover the choice of palette from the terminal's colour and pair counts, text
 * in the colour of its ground, the monochrome look and the setting that turns colour off. They
 * share only constant tables, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "platform/terminal/terminal_colours.h"

namespace {

using platform::terminal_detail::CellLook;
using platform::terminal_detail::ColourWanted;
using platform::terminal_detail::LookOf;
using platform::terminal_detail::Palette;
using platform::terminal_detail::PaletteFor;

// Terminal colour numbers: 0 black, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white; +8 bright.
struct LookCase {
  // The low four bits are the text colour, bits 4 to 6 the ground and bit 7 blinking. Attributes
  // count blue as 1 and red as 4, terminals the other way round, so those two bits change places:
  // in 0x4E the ground 4 becomes 1, and the text 14 is 8 + 6, where 6 becomes 3, giving 11.
  uint8_t attribute;
  int fg;
  int bg;
  bool bold;
  bool blink;
  const char* what;
};

const LookCase kSixteen[] = {
    {0x1F, 15, 4, false, false, "the blue screen: white on blue"},
    {0x17, 7, 4, false, false, "grey text on blue"},
    {0x02, 2, 0, false, false, "the key hints: green on black"},
    {0x70, 0, 7, false, false, "the bar and the title: black on light grey"},
    {0x60, 0, 3, false, false, "the status line: black on brown"},
    {0x5F, 15, 5, false, false, "the menu: white on magenta"},
    {0x2F, 15, 2, false, false, "the about window: white on green"},
    {0x4E, 11, 1, false, false, "the error bar: yellow on red"},
    {0x3E, 11, 6, false, false, "yellow on cyan"},
    {0x08, 8, 0, false, false, "dark grey on black"},
    {0x9C, 9, 4, false, true, "blinking light red on blue"},
};

// With eight colours the bright bit cannot stay in the colour number, so it moves to bold: the
// text of 0x4E is 11 among sixteen colours and here 3 with bold set.
const LookCase kEight[] = {
    {0x1F, 7, 4, true, false, "bright white turns bold white"},
    {0x17, 7, 4, false, false, "grey stays plain"},
    {0x4E, 3, 1, true, false, "yellow turns bold brown"},
    {0x70, 0, 7, false, false, "black on light grey"},
    {0x9C, 1, 4, true, true, "blinking light red turns bold blinking red"},
};

TEST(TerminalColours, TextModeColoursInSixteenAndEightColours) {
  // Inside the tuples the arrays decay to pointers, which gives both tuples one type, as the
  // braced list needs; the length is lost that way and has to travel beside the pointer.
  for (const auto& [palette, cases, count] :
       {std::tuple{Palette::kSixteen, kSixteen, std::size(kSixteen)},
        std::tuple{Palette::kEight, kEight, std::size(kEight)}}) {
    for (size_t i = 0; i < count; ++i) {
      const LookCase& c = cases[i];
      SCOPED_TRACE(c.what);
      const CellLook look = LookOf(c.attribute, palette);
      EXPECT_EQ(look.fg, c.fg);
      EXPECT_EQ(look.bg, c.bg);
      EXPECT_EQ(look.bold, c.bold);
      EXPECT_EQ(look.blink, c.blink);
      EXPECT_FALSE(look.reverse);
      EXPECT_FALSE(look.blank);
    }
  }
}

TEST(TerminalColours, NoTwoVisibleAttributesLookAlikeInColour) {
  for (const Palette palette : {Palette::kSixteen, Palette::kEight}) {
    std::map<std::tuple<int, int, bool, bool, bool>, int> seen;
    for (int attr = 0; attr < 256; ++attr) {
      // The mask 7 drops the blink bit, so 0x91 is skipped as blue on blue. 0x19 stays in, because
      // bright blue on blue can be read.
      if ((attr & 0x0F) == ((attr >> 4) & 7)) continue;  // text cannot be seen
      const CellLook l = LookOf(static_cast<uint8_t>(attr), palette);
      const auto key = std::tuple{l.fg, l.bg, l.bold, l.dim, l.blink};
      // When the look is already there, emplace keeps the first entry, so the message can name
      // both clashing attributes.
      const auto [it, fresh] = seen.emplace(key, attr);
      EXPECT_TRUE(fresh) << std::hex << "attributes " << it->second << " and " << attr;
    }
  }
}

TEST(TerminalColours, APaletteIsChosenOnlyWhereItsColourPairsFit) {
  // A palette needs eight grounds for its text colours: 16 * 8 = 128 pairs, or 8 * 8 = 64. One
  // pair too few drops to the next palette, so 16 colours with 127 pairs get eight.
  const struct {
    int colours;
    int pairs;
    Palette palette;
  } cases[] = {
      {256, 65536, Palette::kSixteen}, {16, 128, Palette::kSixteen},  {16, 127, Palette::kEight},
      {16, 64, Palette::kEight},       {8, 64, Palette::kEight},      {8, 63, Palette::kMonochrome},
      {16, 8, Palette::kMonochrome},   {7, 49, Palette::kMonochrome},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PaletteFor(c.colours, c.pairs), c.palette)
        << c.colours << " colours, " << c.pairs << " pairs";
  }
}

TEST(TerminalColours, EveryLookStaysWithinThePairsItsPaletteAskedFor) {
  // Foregrounds below the palette's colours, on the eight dark grounds:
  // no more combinations than PaletteFor demands of the terminal.
  for (const auto& [palette, colours] :
       {std::pair{Palette::kSixteen, 16}, std::pair{Palette::kEight, 8}}) {
    ASSERT_EQ(PaletteFor(colours, colours * 8), palette);
    for (int attr = 0; attr < 256; ++attr) {
      const CellLook look = LookOf(static_cast<uint8_t>(attr), palette);
      EXPECT_GE(look.fg, 0) << std::hex << attr;
      EXPECT_LT(look.fg, colours) << std::hex << attr;
      EXPECT_GE(look.bg, 0) << std::hex << attr;
      EXPECT_LT(look.bg, 8) << std::hex << attr;
    }
  }
}

TEST(TerminalColours, InvisibleTextIsABlankOnItsBackground) {
  for (const Palette palette : {Palette::kSixteen, Palette::kEight}) {
    const CellLook shadow = LookOf(0x00, palette);
    EXPECT_TRUE(shadow.blank);
    EXPECT_EQ(shadow.bg, 0);
    // Bit 7 is set here, but ground and text are both 1, so the cell is blank on terminal colour
    // 4.
    const CellLook blue_on_blue = LookOf(0x91, palette);
    EXPECT_TRUE(blue_on_blue.blank);
    EXPECT_EQ(blue_on_blue.bg, 4);
    EXPECT_FALSE(blue_on_blue.blink);  // nothing to blink
  }
}

TEST(TerminalColours, WithoutColourBarsWindowsAndScreenStayApart) {
  auto look = [](uint8_t attr) { return LookOf(attr, Palette::kMonochrome); };
  const CellLook bar = look(0x70);
  EXPECT_TRUE(bar.reverse);
  EXPECT_TRUE(look(0x60).reverse);  // the status line
  // These three have the bright bit set in their text colour and show as bold, which tells them
  // from the plain screen of 0x17.
  for (const uint8_t window : {0x5F, 0x2F, 0x4E}) {
    EXPECT_FALSE(look(window).reverse) << std::hex << int{window};
    EXPECT_TRUE(look(window).bold) << std::hex << int{window};
  }
  const CellLook screen = look(0x17);
  EXPECT_FALSE(screen.reverse);
  EXPECT_FALSE(screen.bold);
  EXPECT_TRUE(look(0x87).blink);
}

// Any value but the empty one turns colour off, "0" and "false" included:
// the convention asks for presence, not for a truth value.
TEST(TerminalColours, NoColorSetAndNotEmptyTurnsColourOff) {
  const struct {
    const char* no_color;
    bool colour;
  } cases[] = {
      {nullptr, true}, {"", true}, {"1", false}, {"0", false}, {"false", false}, {" ", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColourWanted(c.no_color), c.colour) << (c.no_color ? c.no_color : "(unset)");
  }
}

}  // namespace
