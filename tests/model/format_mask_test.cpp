// The three field masks: value in, text out, exactly as the screen shows
// it. The float a value is stored in decides, not its decimal spelling.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "base/misuse.h"
#include "model/format_mask.h"

namespace {

using model::FormatMask;

struct Case {
  float value;
  const char* mask;
  const char* text;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.value << " in " << c.mask; }

const Case kCases[] = {
    // The load-factor column.
    {1e-10f, "##.#", " 0.0"},
    {0.5f, "##.#", " 0.5"},
    {1, "##.#", " 1.0"},
    {10, "##.#", "10.0"},
    {9.96f, "##.#", "10.0"},
    {99.94f, "##.#", "99.9"},
    {99.95f, "##.#", "99.9"},  // 99.94999695
    {99.96f, "##.#", "%100.0"},
    {-0.5f, "##.#", "-0.5"},
    {-9.9f, "##.#", "-9.9"},
    {-9.96f, "##.#", "%-10.0"},
    // Ties that exist in binary go away from zero.
    {0.25f, "##.#", " 0.3"},
    {0.75f, "##.#", " 0.8"},
    {-0.25f, "##.#", "-0.3"},
    {0.125f, "#####.##", "    0.13"},
    {-0.125f, "#####.##", "   -0.13"},
    {0.0625f, "####.###", "   0.063"},
    // Decimal halves that a float holds slightly below or above.
    {9.995f, "#####.##", "    9.99"},  // 9.99499988
    {0.35f, "##.#", " 0.3"},  // 0.34999999
    {0.45f, "##.#", " 0.4"},  // 0.44999998
    {0.05f, "##.#", " 0.1"},  // 0.05000000074
    {0.15f, "##.#", " 0.2"},  // 0.15000000596
    {1.005f, "#####.##", "    1.00"},  // 1.00499999
    {0.005f, "#####.##", "    0.00"},  // 0.00499999988
    {0.0005f, "####.###", "   0.001"},  // 0.00050000002
    {2.675f, "#####.##", "    2.67"},
    // Rounding up across a digit.
    {9.996f, "#####.##", "   10.00"},
    {99.999f, "####.###", "  99.999"},
    {99.9996f, "####.###", " 100.000"},
    {-9.9996f, "####.###", " -10.000"},
    // Zero, both zeros, and a negative that rounds to zero keeps its sign.
    {0, "#####.##", "    0.00"},
    {-0.0f, "#####.##", "    0.00"},
    {0, "####.###", "   0.000"},
    {-0.004f, "#####.##", "   -0.00"},
    {-0.0004f, "####.###", "  -0.000"},
    {1e-45f, "#####.##", "    0.00"},
    // Typical fields.
    {90.5357f, "#####.##", "   90.54"},
    {14.6176f, "####.###", "  14.618"},
    {-120, "####.###", "-120.000"},
    {180, "####.###", " 180.000"},
    {-180, "####.###", "-180.000"},
    {1.9305874f, "####.###", "   1.931"},
    // The edges of each mask and the "%" beyond them, written in full.
    {9999.999f, "####.###", "9999.999"},
    {-999.999f, "####.###", "-999.999"},
    {-999.9995f, "####.###", "%-1000.000"},  // -999.99951171875
    {10000, "####.###", "%10000.000"},
    {99999.99f, "#####.##", "99999.99"},
    {99999.999f, "#####.##", "%100000.00"},  // the float is 100000
    {-9999.99f, "#####.##", "-9999.99"},
    {-9999.999f, "#####.##", "%-10000.00"},
    {123456.78f, "#####.##", "%123456.78"},
    {1e22f, "#####.##", "%9999999778196308361216.00"},
    {FLT_MAX, "####.###", "%340282346638528859811704183484516925440.000"},
};

class FormatMaskTable : public ::testing::TestWithParam<Case> {};

TEST_P(FormatMaskTable, Text) {
  const Case& c = GetParam();
  EXPECT_EQ(FormatMask(c.value, c.mask), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatMaskTable, ::testing::ValuesIn(kCases));

// Exhaustive over a range: the text always has the mask's width, and its
// number is the value rounded half away from zero, judged exactly.
TEST(FormatMask, EveryFloatNearTwoDecimalHalvesRoundsOnItsExactValue) {
  int checked = 0;
  for (int cents = -2000; cents <= 2000; ++cents) {
    // The half between two hundredths, and the floats right around it.
    const double half = (cents + 0.5) / 100;
    float f = static_cast<float>(half);
    for (int step = 0; step < 3; ++step, f = std::nextafter(f, 100.0f)) {
      const float v = step == 0 ? std::nextafter(f, -100.0f) : f;
      const std::string text = FormatMask(v, "#####.##");
      ASSERT_EQ(text.size(), 8u) << v;
      // Whether the exact float lies at or beyond the half, in exact
      // rational terms: v*200 against 2*cents+1, both exact in double.
      const double scaled = double{v} * 200;
      const double odd = 2.0 * cents + 1;
      const bool away = v >= 0 ? scaled >= odd : scaled <= odd;
      const long want_cents = v >= 0 ? (away ? cents + 1 : cents) : (away ? cents : cents + 1);
      const double shown = std::stod(text);
      EXPECT_EQ(std::lround(shown * 100), want_cents) << v << " shown as " << text;
      ++checked;
    }
  }
  EXPECT_GT(checked, 12000);
}

TEST(FormatMask, NonFiniteNeverBecomesText) {
  for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()}) {
    EXPECT_THROW(FormatMask(v, "#####.##"), platform::MisuseError) << v;
  }
}

}  // namespace
