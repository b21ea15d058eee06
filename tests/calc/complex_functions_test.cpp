// The six complex functions at the cases that decide them: the eight rules
// of the argument in their order, the double-precision intermediates, and
// the 1e22 ohms of an absent circuit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "calc/complex_functions.h"

namespace {

using namespace calc;

constexpr double kPi = std::numbers::pi;
// Pi is held as the float nearest 3.1415926, 1.5e-7 below pi; angles built
// from it are compared with this slack.
constexpr double kAngleSlack = 3e-7;
// The Pi the program sets in its circuit data.
constexpr float kProgramPi = 3.1415926f;

struct Case {
  const char* what;
  std::function<float()> call;
  double expected;
  double tolerance;  // 0: exactly this float
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

const float kTwoToMinus12 = std::ldexp(1.0f, -12);
const float kAbove001 = std::nextafter(0.01f, 1.0f);

const Case kCases[] = {
    {"FNAmod(3, 4)", [] { return FNAmod(3, 4); }, 5, 0},
    {"FNAmod(1e22, 5): the square is beyond float", [] { return FNAmod(1e22f, 5); }, 1e22f, 0},
    {"FNAmod(3e20, -4e20)", [] { return FNAmod(3e20f, -4e20f); }, 5e20f, 0},
    {"FNCmulRe(1, 2, 3, 4)", [] { return FNCmulRe(1, 2, 3, 4); }, -5, 0},
    {"FNCmulIm(1, 2, 3, 4)", [] { return FNCmulIm(1, 2, 3, 4); }, 10, 0},
    // (1 + 2^-12)^2 - (1 + 2^-11) is 2^-24 exactly, but 0 if the product
    // were rounded to float before the difference.
    {"FNCmulRe keeps the product in double",
     [] { return FNCmulRe(1 + kTwoToMinus12, 1, 1 + kTwoToMinus12, 1 + 2 * kTwoToMinus12); },
     std::ldexp(1.0, -24), 0},
    {"FNCmulIm keeps the product in double",
     [] { return FNCmulIm(1 + kTwoToMinus12, 1 + 2 * kTwoToMinus12, -1, 1 + kTwoToMinus12); },
     std::ldexp(1.0, -24), 0},
    {"FNCdivRe(1, 0, 3, 4)", [] { return FNCdivRe(1, 0, 3, 4); }, 0.12f, 0},
    {"FNCdivIm(1, 0, 3, 4)", [] { return FNCdivIm(1, 0, 3, 4); }, -0.16f, 0},
    {"FNCdivRe(1, 0, 1e22, 5): an absent circuit's admittance",
     [] { return FNCdivRe(1, 0, 1e22f, 5); }, 1e-22f, 0},
    {"FNCdivRe(2e22, 0, 1e22, 0): the divisor's square is beyond float",
     [] { return FNCdivRe(2e22f, 0, 1e22f, 0); }, 2, 0},
    {"FNCdivIm(0, 1e22, 1e22, 1e22)", [] { return FNCdivIm(0, 1e22f, 1e22f, 1e22f); }, 0.5, 0},
    {"FNAarg(0, 0): no rule, r stays 0", [] { return FNAarg(0, 0, kProgramPi); }, 0, 0},
    {"FNAarg(0, 2): rule 5", [] { return FNAarg(0, 2, kProgramPi); }, kPi / 2, kAngleSlack},
    {"FNAarg(0, -2): rule 6", [] { return FNAarg(0, -2, kProgramPi); }, -kPi / 2, kAngleSlack},
    {"FNAarg(-1, 1): rule 2", [] { return FNAarg(-1, 1, kProgramPi); }, 3 * kPi / 4, kAngleSlack},
    {"FNAarg(-1, -1): rule 3", [] { return FNAarg(-1, -1, kProgramPi); }, -3 * kPi / 4,
     kAngleSlack},
    {"FNAarg(-5, 0): rule 4", [] { return FNAarg(-5, 0, kProgramPi); }, kPi, kAngleSlack},
    {"FNAarg(-1, 0.005): rule 8 needs a positive real part",
     [] { return FNAarg(-1, 0.005f, kProgramPi); }, kPi + std::atan(-0.005), kAngleSlack},
    {"FNAarg(-1, -0.005)", [] { return FNAarg(-1, -0.005f, kProgramPi); }, std::atan(0.005) - kPi,
     kAngleSlack},
    {"FNAarg(1, 0.005): rule 8", [] { return FNAarg(1, 0.005f, kProgramPi); }, 0, 0},
    {"FNAarg(1, -0.005): rule 8", [] { return FNAarg(1, -0.005f, kProgramPi); }, 0, 0},
    // 1 / 100 is 0.01 itself: rule 8 is strict and leaves the angle.
    {"FNAarg(100, 1): at rule 8's bound, rule 1", [] { return FNAarg(100, 1, kProgramPi); },
     std::atan(0.01), 1e-7},
    {"FNAarg(1, 0.02): rule 1", [] { return FNAarg(1, 0.02f, kProgramPi); }, std::atan(0.02), 1e-7},
    {"FNAarg(3, 4): rule 1", [] { return FNAarg(3, 4, kProgramPi); }, std::atan2(4, 3), 1e-7},
    {"FNAarg(0.005, -0.003): rule 7", [] { return FNAarg(0.005f, -0.003f, kProgramPi); }, 0, 0},
    {"FNAarg(-0.005, 0): rule 7 after rule 4", [] { return FNAarg(-0.005f, 0, kProgramPi); }, 0, 0},
    {"FNAarg(0, 0.009): rule 7 after rule 5", [] { return FNAarg(0, 0.009f, kProgramPi); }, 0, 0},
    {"FNAarg(-0.009, -0.009): rule 7 after rule 3",
     [] { return FNAarg(-0.009f, -0.009f, kProgramPi); }, 0, 0},
    // The float nearest 0.01 lies just below it, the next one up above it:
    // rule 7's bound, compared in double.
    {"FNAarg(0.01f, 0.01f): rule 7 at its bound", [] { return FNAarg(0.01f, 0.01f, kProgramPi); },
     0, 0},
    {"FNAarg just above 0.01: rule 1", [] { return FNAarg(kAbove001, kAbove001, kProgramPi); },
     kPi / 4, 1e-7},
    {"FNAarg(0.01f, just above 0.01): one part short is not enough",
     [] { return FNAarg(0.01f, kAbove001, kProgramPi); }, std::atan(double{kAbove001} / 0.01f),
     1e-7},
    {"FNAarg(0.005, 0.02): short real part alone does not snap",
     [] { return FNAarg(0.005f, 0.02f, kProgramPi); }, std::atan(4.0), 1e-7},
    {"FNAarg(-0.02, 0.005): rule 2, not short", [] { return FNAarg(-0.02f, 0.005f, kProgramPi); },
     kPi + std::atan(-0.25), kAngleSlack},
};

class ComplexFunctions : public ::testing::TestWithParam<Case> {};

TEST_P(ComplexFunctions, Edge) {
  const Case& c = GetParam();
  const float got = c.call();
  if (c.tolerance == 0) {
    EXPECT_EQ(got, static_cast<float>(c.expected)) << c.what;
  } else {
    EXPECT_NEAR(got, c.expected, c.tolerance) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ComplexFunctions, ::testing::ValuesIn(kCases));

// The argument uses the Pi it is given, not a library constant.
TEST(ComplexFunctionsPi, FNAargUsesTheCircuitsPi) {
  EXPECT_EQ(FNAarg(-5, 0, 3), 3.0f);
  EXPECT_EQ(FNAarg(0, 2, 3), 1.5f);
  EXPECT_EQ(FNAarg(0, -2, 3), -1.5f);
  EXPECT_FLOAT_EQ(FNAarg(-1, 1, 3), static_cast<float>(3 - kPi / 4));
  // The two half turns of the negative real axis: +Pi exactly, and -Pi
  // only through rounding just below the axis.
  EXPECT_EQ(FNAarg(-5, 0, kProgramPi), kProgramPi);
  EXPECT_EQ(FNAarg(-5, -1e-30f, kProgramPi), -kProgramPi);
}

}  // namespace
