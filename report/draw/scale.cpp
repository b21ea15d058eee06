#include "report/draw/scale.h"

#include <algorithm>
#include <vector>

namespace report {
namespace {

// The 1-2-5 steps from a tenth of x's decade to ten times it, smallest first.
std::vector<Step> StepsAround(double x) {
  const int e = static_cast<int>(std::floor(std::log10(std::max(x, 1e-30))));
  std::vector<Step> out;
  for (int k = e - 1; k <= e + 1; ++k) {
    for (const int d : {1, 2, 5}) out.push_back({d, k});
  }
  return out;
}

}  // namespace

Step StepAtLeast(double x) {
  for (const Step& s : StepsAround(x)) {
    if (s.value() >= x) return s;
  }
  return StepsAround(x).back();
}

Step StepAtMost(double x) {
  const auto steps = StepsAround(x);
  Step best = steps.front();
  for (const Step& s : steps) {
    if (s.value() <= x) best = s;
  }
  return best;
}

std::string ExactDecimal(int64_t count, int exponent) {
  const bool negative = count < 0;
  std::string digits = std::to_string(negative ? -count : count);
  if (count == 0) return "0";
  if (exponent >= 0) {
    digits.append(static_cast<size_t>(exponent), '0');
  } else {
    const auto places = static_cast<size_t>(-exponent);
    if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, 1, '.');
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  return negative ? "-" + digits : digits;
}

Scale DiagramScale(double largest, double room_px) {
  largest = std::max(largest, 1e-12);
  // The bar: a round length near a fifth of the largest extent, at most
  // one and a half times that.
  const Step bar = StepAtMost(largest / 5 * 1.5);
  return {room_px / largest, bar.value(), bar.digit, bar.exponent};
}

}  // namespace report
