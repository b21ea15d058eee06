// Round lengths for the pictures' grids and scale bars, from the 1-2-5
// series, and the numbers they are labelled with, written exactly.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace report {

// count x 10^exponent written out in full, C locale: (25, -4) "0.0025",
// (8, 5) "800000". Exact, so that no two grid labels come out equal.
std::string ExactDecimal(int64_t count, int exponent);

// A round length of the 1-2-5 series, digit x 10^exponent.
struct Step {
  int digit = 1;
  int exponent = 0;
  double value() const {
    return exponent >= 0 ? digit * std::pow(10.0, exponent) : digit / std::pow(10.0, -exponent);
  }
  std::string text(int64_t times = 1) const { return ExactDecimal(times * digit, exponent); }
};

// The 1-2-5 step nearest x from above, or from below, among those from a
// tenth of x's decade to ten times it.
Step StepAtLeast(double x);
Step StepAtMost(double x);

// The scale of a diagram: how many pixels one volt or ampere is, and the
// length of the scale bar in volts or amperes (1, 2 or 5 times a power of
// ten). Exposed so that tests can check the geometry.
struct Scale {
  double px_per_unit;
  double bar_units;
  int bar_digit = 1;  // bar_units = bar_digit x 10^bar_exponent, kept apart so
  int bar_exponent = 0;  // that the bar's label is written without rounding
};
Scale DiagramScale(double largest, double room_px);

}  // namespace report
