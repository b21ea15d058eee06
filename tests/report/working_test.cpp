// The step-by-step working against the independent nodal solution in
// double: every value a step shows, for circuits with an absent branch, a
// pure capacitor, the open phase (β → 0) and the heaviest load (β = 10).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "model/circuit_rules.h"
#include "report/core/solution.h"
#include "report/core/working.h"
#include "tests/calc/nodal_reference.h"

namespace {

using calc_reference::Cx;

// Recomputes every valued step of the working from the circuit alone and compares the two as
// complex numbers. Expected solves the circuit by the nodal reference and files the results under
// each step's left-hand text; the parameterised test walks the steps, looks each one up by that
// text and allows an error scaled to the kind of quantity. A separate test requires the polar
// forms of tabled steps to equal the solution's tables exactly.
struct Case {
  const char* name;
  report::Circuit circuit;
};

// A circuit reads emf, line {R, X}, neutral {R, X}, then Z1 and Z2 as {R, Xc, XL, Rint}; {} is an
// absent branch.
const Case kCases[] = {
    {"worked example, Z2 absent", {100, {1, 1}, {2, 1}, {10, 0, 0, 0}, {}}},
    {"Z1 absent, pure capacitor", {220, {0.5, 0.8}, {2, 1.5}, {}, {0, 50, 0, 0}}},
    {"both branches mixed", {220, {0.5, 2}, {3, 0.4}, {20, 10, 30, 2}, {0, 40, 0, 0}}},
    {"pure capacitors in both", {127, {0.2, 0.3}, {1, 1}, {0, 40, 0, 0}, {0, 80, 0, 0}}},
};

// What each step should come to, from the circuit alone, in double.
std::map<std::string, Cx> Expected(const report::Circuit& c, int k) {
  auto d = [](const std::array<float, 4>& z) {
    return std::array<double, 4>{z[0], z[1], z[2], z[3]};
  };
  const calc_reference::Circuit ref = {c.emf,        c.line[0], c.line[1], c.neutral[0],
                                       c.neutral[1], d(c.z1),   d(c.z2)};
  const double beta = model::LOAD_FACTORS[static_cast<size_t>(k - 1)];
  const auto p = calc_reference::Solve(ref, beta);
  const Cx zl(c.line[0], c.line[1]), zn(c.neutral[0], c.neutral[1]);
  auto branch = [](const std::array<double, 4>& z) {
    // A capacitor brings a tenth of its reactance as resistance: {20, 10, 30, 2} comes to 23 +
    // j20.
    return Cx(z[0] + z[3] + 0.1 * z[1], z[2] - z[1]);
  };
  const Cx zf = 1.0 / (calc_reference::Admittance(ref.z1) + calc_reference::Admittance(ref.z2));
  const double third = 2 * std::numbers::pi / 3;
  const Cx ea(c.emf, 0), eb = std::polar(double{c.emf}, -third),
                         ec = std::polar(double{c.emf}, third);
  // Only phase A's load is divided by β: at β = 10 a 10 Ω load counts as 1 Ω, while B and C keep
  // theirs.
  const Cx ya = 1.0 / (zl + zf / beta), yb = 1.0 / (zl + zf), yn = 1.0 / zn;
  // The short sums without phase A serve the open phase, where IA is practically nil, so "IB + IC"
  // shares its value with the full sum. Entries that no step asks for do no harm, as the lookup
  // goes from step to map.
  std::map<std::string, Cx> e = {
      {"Zф", zf},
      {"ZA", zf / beta},
      {"ZB = ZC", zf},
      {"YA", ya},
      {"YB = YC", yb},
      {"YN", yn},
      {"EA", ea},
      {"EB", eb},
      {"EC", ec},
      {"UnN", p.u[3]},
      {"IA", p.i[0]},
      {"IB", p.i[1]},
      {"IC", p.i[2]},
      {"UA", p.u[0]},
      {"UB", p.u[1]},
      {"UC", p.u[2]},
      {"IN", p.u[3] * yn},
      {"IA + IB + IC", p.i[3]},
      {"IB + IC", p.i[3]},
      {"EA·YA + EB·YB + EC·YC", ea * ya + eb * yb + ec * yb},
      {"EB·YB + EC·YC", eb * yb + ec * yb},
      {"YA + YB + YC + YN", ya + 2.0 * yb + yn},
      {"YB + YC + YN", 2.0 * yb + yn},
  };
  // Without an entry, a step that gives an absent branch a value fails the lookup.
  if (!report::IsAbsent(c.z1)) e["Z1"] = branch(ref.z1);
  if (!report::IsAbsent(c.z2)) e["Z2"] = branch(ref.z2);
  Cx sources = ea * std::conj(p.i[0]) + eb * std::conj(p.i[1]) + ec * std::conj(p.i[2]);
  e["Sист"] = sources;
  // By the power balance, what the circuit consumes equals what the sources deliver.
  e["Sпотр"] = sources;
  return e;
}

class Working : public testing::TestWithParam<Case> {};

TEST_P(Working, EveryStepAsTheNodalSolutionHasIt) {
  const report::Circuit& c = GetParam().circuit;
  const report::Solution s = report::Solve(c);
  for (const int k : {1, 3, 12}) {  // β → 0, 1 and 10
    SCOPED_TRACE("k = " + std::to_string(k));
    const auto want = Expected(c, k);
    const auto steps = report::WorkingSteps(c, s, k);
    // The size the rounding of a circuit of this kind is measured against.
    const double current = std::abs(want.at("EB") * want.at("YB = YC"));
    const double voltage = double{c.emf};
    int checked = 0;
    for (const auto& step : steps) {
      SCOPED_TRACE(step.lhs.text);
      const auto it = want.find(step.lhs.text);
      if (!step.value) {
        // Only what is not there, said so: the open phase, an absent branch.
        EXPECT_FALSE(step.note.empty());
        EXPECT_TRUE(it == want.end() || k == 1) << "a step without its value";
        continue;
      }
      // δS has no entry in want, so it is held to a fixed bound before the lookup is asserted.
      if (step.lhs.text == "δS") {
        EXPECT_LT(step.value->real(), 2e-6);
        continue;
      }
      ASSERT_NE(it, want.end()) << "a step the test does not know";
      const Cx got = *step.value;
      const char first = step.lhs.text[0];
      // Currents, voltages and powers may cancel to nearly zero, as IN does under a balanced load,
      // so they are measured against the circuit's size and not their own. The sums of E·Y begin
      // with E but are currents, hence the look at the unit. Impedances and admittances use their
      // own magnitude.
      const double scale = first == 'I' || (first == 'E' && step.unit == "А") ? current
                           : first == 'U' || first == 'E'                     ? voltage
                           : first == 'S'                                     ? voltage * current
                                          : std::abs(it->second);
      EXPECT_LT(std::abs(got - it->second), 2e-5 * scale)
          << "got " << got << ", want " << it->second;
      ++checked;
      // What the tables show comes through unchanged.
      if (step.tabled) {
        const Cx back =
            std::polar(step.polar.magnitude, step.polar.degrees * std::numbers::pi / 180);
        // The 1 % term leaves room for angles snapped to an axis: 0.28 degrees stored as 0 moves a
        // phasor by about 0.5 % of its magnitude.
        EXPECT_LT(std::abs(back - it->second), 1e-4 * scale + 0.01 * std::abs(it->second))
            << "the tables' polar form";
      }
    }
    // Keeps the loop from passing on a list with steps missing.
    EXPECT_GE(checked, k == 1 ? 18 : 21);
    const std::string text = report::WorkingText(c, s, k);
    for (const char* never : {"inf", "nan", "1e+", "e+1"}) {
      EXPECT_EQ(text.find(never), std::string::npos) << never << "\n" << text;
    }
    if (k == 1) {
      EXPECT_NE(text.find("фаза A разомкнута"), std::string::npos) << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Circuits, Working, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           // Test names may hold only letters, digits and underscores, so "worked
                           // example, Z2 absent" becomes worked_example__Z2_absent. The cast is
                           // needed because isalnum is undefined for negative values.
                           for (const char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// The polar forms of what the tables hold are the tables' own numbers, and
// the values are the solver's own, bit for bit.
TEST(WorkingValues, AreTheTablesNumbers) {
  const report::Circuit c = {220, {0.5, 2}, {3, 0.4}, {20, 10, 30, 2}, {0, 40, 0, 0}};
  const report::Solution s = report::Solve(c);
  // Each number is the table row of the magnitude; the angle stands in the row after it, so UB
  // takes rows 3 and 4.
  const std::map<std::string, int> u = {{"UA", 1}, {"UB", 3}, {"UC", 5}, {"UnN", 7}};
  const std::map<std::string, int> i = {
      {"IA", 1}, {"IB", 3}, {"IC", 5}, {"IA + IB + IC", 7}, {"IB + IC", 7}};
  for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
    int tabled = 0;
    for (const auto& step : report::WorkingSteps(c, s, k)) {
      if (!step.tabled) continue;
      ++tabled;
      const bool is_u = u.count(step.lhs.text) != 0;
      // A tabled step unknown to both maps makes at() throw, which fails the test.
      const int q = is_u ? u.at(step.lhs.text) : i.at(step.lhs.text);
      const auto& table = is_u ? s.U : s.I;
      EXPECT_EQ(step.polar.magnitude, table[static_cast<size_t>(q)][static_cast<size_t>(k)]);
      EXPECT_EQ(step.polar.degrees, table[static_cast<size_t>(q + 1)][static_cast<size_t>(k)]);
    }
    EXPECT_EQ(tabled, k == 1 ? 7 : 8) << k;  // the open phase's current is no step's value
  }
}

}  // namespace
