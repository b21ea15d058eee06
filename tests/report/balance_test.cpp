// The power balance over many random circuits: it closes as closely as
// single precision lets it, and its source side is the independent nodal
// solution's, not only the solver agreeing with itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "model/circuit_rules.h"
#include "report/core/balance.h"
#include "report/core/solution.h"
#include "tests/calc/nodal_reference.h"
#include "tests/report/worked_example.h"

namespace {

using report_tests::WorkedExample;

// Every form value 0.001..999, spread over the decades; each branch absent
// now and then, but never both.
report::Circuit RandomCircuit(std::mt19937& gen) {
  std::uniform_real_distribution<double> decade(-3, std::log10(999.0));
  std::uniform_int_distribution<int> coin(0, 3);
  auto value = [&] { return static_cast<float>(std::pow(10.0, decade(gen))); };
  auto maybe = [&] { return coin(gen) == 0 ? 0.0f : value(); };
  report::Circuit c;
  c.emf = value();
  c.line = {value(), value()};
  c.neutral = {value(), value()};
  auto branch = [&] {
    std::array<float, 4> z = {maybe(), maybe(), maybe(), 0};
    if (z[2] != 0) z[3] = maybe();
    if (report::IsAbsent(z) && coin(gen) != 0) z[0] = value();
    return z;
  };
  c.z1 = branch();
  c.z2 = branch();
  if (report::IsAbsent(c.z1) && report::IsAbsent(c.z2)) c.z2[0] = value();
  return c;
}

calc_reference::Circuit Reference(const report::Circuit& c) {
  auto d = [](const std::array<float, 4>& z) {
    return std::array<double, 4>{z[0], z[1], z[2], z[3]};
  };
  return {c.emf, c.line[0], c.line[1], c.neutral[0], c.neutral[1], d(c.z1), d(c.z2)};
}

// Single precision carries 2^-24 ≈ 6e-8 in each stored part, and a
// current passes through a dozen roundings on its way: the worst of these
// 3600 rows closes to 6.9e-7 of the apparent power, within the bound the
// report's notes give.
using report::kBalanceLimit;

TEST(PowerBalance, ClosesForRandomCircuits) {
  std::mt19937 gen(20261225);
  double worst = 0;
  int rows = 0;
  for (int n = 0; n < 300; ++n) {
    const report::Circuit circuit = RandomCircuit(gen);
    const report::Solution s = report::Solve(circuit);
    const calc_reference::Circuit ref = Reference(circuit);
    for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
      const report::PowerBalance b = report::BalanceOf(s, k);
      worst = std::max(worst, b.relative_difference);
      ++rows;
      ASSERT_LT(b.relative_difference, kBalanceLimit) << "circuit " << n << " row " << k;
      // The sources' power of the double nodal solution.
      const auto p = calc_reference::Solve(ref, model::LOAD_FACTORS[static_cast<size_t>(k - 1)]);
      const std::array<calc_reference::Cx, 3> e = {calc_reference::Cx(ref.emf, 0),
                                                   std::polar(ref.emf, -2 * std::numbers::pi / 3),
                                                   std::polar(ref.emf, 2 * std::numbers::pi / 3)};
      calc_reference::Cx sources = 0;
      for (size_t q = 0; q < 3; ++q) sources += e[q] * std::conj(p.i[q]);
      const double size = std::abs(sources);
      EXPECT_NEAR(b.sources_P, sources.real(), 1e-4 * size) << "circuit " << n << " row " << k;
      EXPECT_NEAR(b.sources_Q, sources.imag(), 1e-4 * size) << "circuit " << n << " row " << k;
    }
  }
  std::printf("power balance: worst relative difference %.2e over %d rows of 300 circuits\n", worst,
              rows);
}

// The worked example by hand: a resistive load, so the sources give only
// what the resistances take, and the wires' reactances take the rest.
TEST(PowerBalance, WorkedExampleSides) {
  const report::Solution s = WorkedExample();
  const report::PowerBalance b = report::BalanceOf(s, 3);  // β = 1, symmetric
  // Symmetric: no neutral current; each phase 100 / |11 + j1| A.
  const double i2 = 100.0 * 100.0 / (11.0 * 11.0 + 1.0);
  EXPECT_NEAR(b.loads_P, 3 * i2 * 11, 1e-3);
  EXPECT_NEAR(b.loads_Q, 3 * i2 * 1, 1e-3);
  EXPECT_NEAR(b.sources_P, b.loads_P, 1e-3);
  EXPECT_LT(b.relative_difference, 1e-6);
}

}  // namespace
