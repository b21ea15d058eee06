// The program's solver against the independent nodal solution, over
// circuits that stress it: absent circuits, pure coils and capacitors,
// resonance, and values from 0.001 to 999.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "calc/circuit_solver.h"
#include "model/circuit_data.h"
#include "model/format_mask.h"
#include "model/result_pages.h"
#include "tests/calc/nodal_reference.h"
#include "tests/support/session.h"

namespace {

using calc_reference::Circuit;
using calc_reference::Cx;

struct Case {
  const char* name;
  Circuit c;
  bool float_limited = false;  // some value cannot be shown to its last digit
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr std::array<double, 4> kAbsent = {0, 0, 0, 0};

const Case kCases[] = {
    {"worked example", {100, 1, 1, 2, 1, {10, 0, 0, 0}, kAbsent}},
    {"negative real axis", {100, 1, 1.1, 1, 0.1, {10, 0, 0, 0}, kAbsent}},
    {"Z1 absent", {220, 0.5, 0.8, 2, 1.5, kAbsent, {0, 50, 0, 0}}},
    {"Z2 absent, RL", {220, 0.5, 0.8, 2, 1.5, {10, 0, 20, 1}, kAbsent}},
    {"pure inductors", {127, 0.2, 0.3, 1, 1, {0, 0, 30, 0}, {0, 0, 60, 0}}},
    {"pure capacitors", {127, 0.2, 0.3, 1, 1, {0, 40, 0, 0}, {0, 80, 0, 0}}},
    {"coil and capacitor in parallel resonance", {220, 1, 1, 1, 1, {0, 0, 100, 0}, {0, 100, 0, 0}}},
    {"near parallel resonance", {220, 1, 1, 1, 1, {0, 0, 100, 0.5}, {0, 99.9, 0, 0}}},
    {"series resonance in Z1", {220, 1, 2, 3, 4, {0, 50, 50, 0}, {20, 0, 0, 0}}},
    {"both circuits mixed", {220, 0.5, 0.8, 2, 1.5, {12, 30, 25, 1.5}, {40, 0, 15, 0.7}}},
    {"smallest values",
     {0.001, 0.001, 0.001, 0.001, 0.001, {0.001, 0.001, 0.001, 0.001}, {0.001, 0, 0, 0}}},
    {"largest values", {999, 999, 999, 999, 999, {999, 999, 999, 999}, {999, 999, 999, 999}}},
    {"loose neutral", {380, 0.1, 0.1, 999, 999, {5, 0, 8, 0.2}, {0, 12, 0, 0}}, true},
    {"stiff neutral", {380, 0.1, 0.1, 0.001, 0.001, {5, 0, 8, 0.2}, {0, 12, 0, 0}}},
    {"small source, large load", {0.5, 0.01, 0.02, 0.1, 0.1, {999, 0, 0, 0}, {0, 999, 999, 0}}},
    {"large source, tiny load", {999, 0.05, 0.1, 5, 5, {0.001, 0, 0.002, 0}, kAbsent}, true},
    {"tiny coil, huge capacitor",
     {230, 0.3, 0.4, 0.5, 0.6, {0, 0, 0.001, 0}, {0, 999, 0, 0}},
     true},
    {"largest current", {999, 0.001, 0.001, 999, 999, {0.001, 0, 0, 0}, kAbsent}, true},
};

// One unit of the last digit each field shows.
constexpr double kPhaseVoltUnit = 0.01, kNeutralVoltUnit = 0.001, kCurrentUnit = 0.01,
                 kAngleUnit = 0.001;

// The rules that snap an angle to 0 judge the stored single-precision
// parts, so near their thresholds the two solutions may fall on either
// side; a small margin keeps those cases out.
bool InSnapRegion(Cx z) {
  constexpr double margin = 1.001;
  const bool short_phasor =
      std::fabs(z.real()) < 0.01 * margin && std::fabs(z.imag()) < 0.01 * margin;
  const bool near_axis = z.real() > 0 && std::fabs(z.imag() / z.real()) < 0.01 * margin;
  return short_phasor || near_axis;
}

double Degrees(Cx z) { return std::arg(z) * 180 / std::numbers::pi; }

double AngleDifference(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return std::fabs(d);
}

// What the forms would have stored: single-precision inputs, 1e22 ohms
// for an absent circuit.
Circuit Enter(const Circuit& in) {
  using model::circuit;
  auto f = [](double v) { return static_cast<float>(v); };
  circuit.SourceEmf = f(in.emf);
  circuit.LineR = f(in.line_r);
  circuit.LineX = f(in.line_x);
  circuit.NeutralR = f(in.neutral_r);
  circuit.NeutralX = f(in.neutral_x);
  const auto set = [&](const std::array<double, 4>& e, float& r, float& xc, float& xl,
                       float& rint) {
    r = f(e[0]);
    xc = f(e[1]);
    xl = f(e[2]);
    rint = f(e[3]);
    if (e[0] + e[1] + e[2] + e[3] == 0) r = model::ABSENT_BRANCH_R;
  };
  set(in.z1, circuit.Z1R, circuit.Z1Xc, circuit.Z1XL, circuit.Z1Rint);
  set(in.z2, circuit.Z2R, circuit.Z2Xc, circuit.Z2XL, circuit.Z2Rint);
  circuit.SourceEntered = circuit.LoadEntered = 1;
  // The reference sees the same single-precision inputs.
  Circuit stored = in;
  for (double* v :
       {&stored.emf, &stored.line_r, &stored.line_x, &stored.neutral_r, &stored.neutral_x})
    *v = f(*v);
  for (auto* z : {&stored.z1, &stored.z2})
    for (double& v : *z) v = f(v);
  return stored;
}

// Single precision limits what the program can show in two ways: a value
// beyond about 10^5 has no hundredths in a float, and a phasor that is the
// small sum of large terms (the neutral current as the sum of the three
// line currents, the star-point voltage from the sum of three nearly
// cancelling currents) carries the rounding of those terms, a few units of
// 2^-24 of their size. Where that bound exceeds one unit of the last digit
// it is the tolerance, and the case must say so in the table.
constexpr double kEpsilon = 1.0 / (1 << 24);
constexpr double kRoundings = 8;

struct Comparison {
  double worst = 0;  // largest error in units of its tolerance
  std::string where;
  int beyond_unit = 0;  // values off by more than one unit of the last digit
  std::map<std::string, int> beyond_by_quantity;
  int angles_skipped = 0;
};

void Compare(const std::string& quantity, const std::string& where, double error, double unit,
             double rounding_scale, Comparison& out) {
  const double tolerance = std::max(unit, kRoundings * kEpsilon * rounding_scale);
  // Written so that a NaN counts as the worst error of all.
  if (!(error <= unit)) {
    ++out.beyond_unit;
    ++out.beyond_by_quantity[quantity];
  }
  if (!(error / tolerance <= out.worst)) {
    out.worst = error / tolerance;
    out.where =
        where + ": off by " + std::to_string(error) + ", tolerance " + std::to_string(tolerance);
  }
}

Comparison CompareCircuit(const Circuit& input) {
  const Circuit stored = Enter(input);
  calc::PrepareCircuit(model::circuit, calc::solver);
  Comparison out;
  const char* names[8] = {"UA", "UB", "UC", "UnN", "IA", "IB", "IC", "IN"};
  for (int16_t k = 1; k <= 12; ++k) {
    calc::SolveLoadFactor(model::circuit, calc::solver, k);
    const double beta = model::circuit.LoadFactor[k];
    const auto ref = calc_reference::Solve(stored, beta);
    const auto sc = calc_reference::Scales(stored, beta, ref);
    for (int n = 0; n < 8; ++n) {
      const bool voltage = n < 4;
      const Cx z = voltage ? ref.u[n % 4] : ref.i[n % 4];
      const double scale = voltage ? sc.u[n % 4] : sc.i[n % 4];
      const auto& table = voltage ? model::circuit.UResult : model::circuit.IResult;
      const int q = 2 * (n % 4) + 1;
      const double unit = !voltage ? kCurrentUnit : n == 3 ? kNeutralVoltUnit : kPhaseVoltUnit;
      const std::string at = "k=" + std::to_string(k) + " " + names[n];
      Compare(names[n], at, std::fabs(table[q][k] - std::abs(z)), unit, scale, out);
      const double angle = table[q + 1][k];
      if (angle == 0 && InSnapRegion(z)) {
        ++out.angles_skipped;
        continue;
      }
      // An angle error in degrees from a position error of the phasor.
      const double angle_scale = scale / std::abs(z) * 180 / std::numbers::pi;
      Compare(std::string(names[n]) + " angle", at + " angle", AngleDifference(angle, Degrees(z)),
              kAngleUnit, angle_scale, out);
    }
  }
  return out;
}

class SolverAgainstReference : public ::testing::TestWithParam<Case> {};

TEST_P(SolverAgainstReference, AgreesWithinTheLastDigitShown) {
  testing_support::Session s;
  s.start_up();
  const Case& c = GetParam();
  const Comparison r = CompareCircuit(c.c);
  EXPECT_LE(r.worst, 1.0) << r.where;
  EXPECT_EQ(r.beyond_unit > 0, c.float_limited) << r.beyond_unit << " values beyond one unit";
  std::printf("  %-42s worst %.3f of its tolerance, %d values beyond one unit, %d angles snapped\n",
              c.name, r.worst, r.beyond_unit, r.angles_skipped);
}

INSTANTIATE_TEST_SUITE_P(Circuits, SolverAgainstReference, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// What the entry field can hold: up to four characters of digits and at
// most one point, at most 999.
double EnteredValue(std::mt19937& rng) {
  for (;;) {
    std::string text;
    const int point = static_cast<int>(rng() % 5);  // 4: no point
    for (int i = 0; i < 4; ++i) text += i == point ? '.' : static_cast<char>('0' + rng() % 10);
    const double v = std::stod(text);
    if (v <= 999) return v;
  }
}

Circuit RandomCircuit(std::mt19937& rng) {
  Circuit c{};
  for (double* v : {&c.emf, &c.line_r, &c.line_x, &c.neutral_r, &c.neutral_x}) {
    do *v = EnteredValue(rng);
    while (*v == 0);
  }
  const int absent = static_cast<int>(rng() % 8);  // 0: Z1 absent, 1: Z2 absent
  for (int n = 0; n < 2; ++n) {
    auto& z = n == 0 ? c.z1 : c.z2;
    if (absent == n) continue;
    do {
      for (double& e : z) e = rng() % 3 == 0 ? 0 : EnteredValue(rng);
      if (z[2] == 0) z[3] = 0;  // Rint is asked for only with a coil
    } while (z[0] + z[1] + z[2] == 0);
  }
  return c;
}

std::string Describe(const Circuit& c) {
  std::string s = "E " + std::to_string(c.emf) + ", line " + std::to_string(c.line_r) + "+j" +
                  std::to_string(c.line_x) + ", neutral " + std::to_string(c.neutral_r) + "+j" +
                  std::to_string(c.neutral_x);
  for (const auto* z : {&c.z1, &c.z2}) {
    s += ", {";
    for (double e : *z) s += std::to_string(e) + " ";
    s += "}";
  }
  return s;
}

TEST(SolverAgainstReference, RandomCircuitsAgreeWithinTheirTolerance) {
  testing_support::Session s;
  s.start_up();
  std::mt19937 rng(20240611);
  constexpr int kCircuits = 3000;
  int limited = 0;
  double worst = 0;
  std::map<std::string, int> by_quantity;
  for (int n = 0; n < kCircuits; ++n) {
    const Circuit c = RandomCircuit(rng);
    const Comparison r = CompareCircuit(c);
    ASSERT_LE(r.worst, 1.0) << Describe(c) << ", " << r.where;
    limited += r.beyond_unit > 0;
    worst = std::max(worst, r.worst);
    for (const auto& [q, count] : r.beyond_by_quantity) by_quantity[q] += count;
  }
  std::printf(
      "  %d random circuits, %d of them with a value beyond one unit, worst %.3f of its "
      "tolerance\n",
      kCircuits, limited, worst);
  for (const auto& [q, count] : by_quantity)
    std::printf("    %-10s %d values beyond one unit\n", q.c_str(), count);
}

// The neutral current is the sum of three floats, each partial sum stored
// as a float: IA, then IB added, then IC. Another order moves the last digit
// shown in these circuits (found among random ones), which no comparison
// with the reference within a tolerance can see; the texts are the screen's.
TEST(SolverSinglePrecision, TheNeutralCurrentIsSummedInItsOrder) {
  testing_support::Session s;
  s.start_up();
  const struct {
    Circuit c;
    int16_t k;
    const char* magnitude;
    const char* angle;
  } cases[] = {
      {{380, 1, 0.5, 999, 0.2, {0, 0, 15, 0}, {0, 0, 2.5, 0}}, 12, "    0.15", "  36.347"},
      {{999, 0.5, 2.5, 150, 5, {0.5, 0, 8, 0}, {0.2, 0, 0, 0}}, 12, "    0.15", " -77.734"},
      {{999, 7, 12, 100, 5, {0, 15, 12, 12}, {0, 10, 0.01, 5}}, 10, "    1.40", " -90.243"},
      {{75, 0.5, 0.01, 20, 60, {0, 0.1, 0, 0}, {0, 20, 0, 0}}, 2, "    0.07", "  41.089"},
      {{220, 1.5, 10, 40, 999, {0, 7, 0, 0}, {0, 0, 4, 0}}, 4, "    0.02", " -86.982"},
  };
  for (const auto& c : cases) {
    Enter(c.c);
    calc::PrepareCircuit(model::circuit, calc::solver);
    calc::SolveLoadFactor(model::circuit, calc::solver, c.k);
    const auto& in = model::circuit.IResult;
    EXPECT_EQ(model::FormatMask(in[model::Q_NEUTRAL][c.k], model::CURRENT_MASK), c.magnitude)
        << Describe(c.c) << ", k=" << c.k;
    EXPECT_EQ(model::FormatMask(in[model::Q_NEUTRAL + 1][c.k], model::ANGLE_MASK), c.angle)
        << Describe(c.c) << ", k=" << c.k;
  }
}

}  // namespace
