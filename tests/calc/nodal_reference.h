// A second, deliberately different solution of the same circuit, for
// checking the program's physics: complex doubles, the true pi, open
// circuits as zero admittance instead of a huge resistance, and a nodal
// analysis of all four load-side nodes solved by elimination, with the
// neutral current taken from its own wire rather than from the sum of the
// line currents.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

namespace calc_reference {

using Cx = std::complex<double>;

struct Circuit {
  double emf, line_r, line_x, neutral_r, neutral_x;
  // R, Xc, XL, Rint of each load circuit; all four 0 means absent.
  std::array<double, 4> z1, z2;
};

// Phasors of one row: UA, UB, UC, UnN, IA, IB, IC, IN.
struct Phasors {
  std::array<Cx, 4> u;
  std::array<Cx, 4> i;
};

inline Cx Admittance(const std::array<double, 4>& e) {
  const auto [r, xc, xl, rint] = e;
  if (r == 0 && xc == 0 && xl == 0 && rint == 0) return 0.0;
  return 1.0 / Cx(r + rint + 0.1 * xc, xl - xc);
}

// Gaussian elimination with partial pivoting.
template <size_t N>
std::array<Cx, N> SolveLinear(std::array<std::array<Cx, N>, N> a, std::array<Cx, N> b) {
  for (size_t col = 0; col < N; ++col) {
    size_t pivot = col;
    for (size_t r = col + 1; r < N; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (size_t r = col + 1; r < N; ++r) {
      const Cx f = a[r][col] / a[col][col];
      for (size_t c = col; c < N; ++c) a[r][c] -= f * a[col][c];
      b[r] -= f * b[col];
    }
  }
  std::array<Cx, N> x{};
  for (size_t r = N; r-- > 0;) {
    Cx s = b[r];
    for (size_t c = r + 1; c < N; ++c) s -= a[r][c] * x[c];
    x[r] = s / a[r][r];
  }
  return x;
}

// Source star point is the reference. Unknowns: the load ends of the three
// line wires and the load star point.
inline Phasors Solve(const Circuit& c, double beta) {
  const double third = 2 * std::numbers::pi / 3;
  const std::array<Cx, 3> e = {Cx(c.emf, 0), std::polar(c.emf, -third), std::polar(c.emf, third)};
  const Cx y_line = 1.0 / Cx(c.line_r, c.line_x);
  const Cx y_neutral = 1.0 / Cx(c.neutral_r, c.neutral_x);
  const Cx y_nominal = Admittance(c.z1) + Admittance(c.z2);
  const std::array<Cx, 3> y_load = {beta * y_nominal, y_nominal, y_nominal};

  std::array<std::array<Cx, 4>, 4> a{};
  std::array<Cx, 4> b{};
  for (size_t p = 0; p < 3; ++p) {
    a[p][p] = y_line + y_load[p];
    a[p][3] = -y_load[p];
    b[p] = e[p] * y_line;
    a[3][p] = -y_load[p];
  }
  a[3][3] = y_load[0] + y_load[1] + y_load[2] + y_neutral;
  const auto v = SolveLinear(a, b);

  Phasors out;
  for (size_t p = 0; p < 3; ++p) {
    out.u[p] = v[p] - v[3];
    out.i[p] = (e[p] - v[p]) * y_line;
  }
  out.u[3] = v[3];
  out.i[3] = v[3] * y_neutral;
  return out;
}

// The size of the terms each phasor is summed from in a Millman solution,
// the bound on its rounding error in units of the rounding of one term.
// The star-point voltage is the small remainder of three currents of the
// size of E/Z; each current and load voltage inherits its error; the
// neutral current as the sum of the line currents inherits theirs; phase
// A's load voltage comes from its whole impedance less the line wire.
struct RoundingScales {
  std::array<double, 4> u;
  std::array<double, 4> i;
};

inline RoundingScales Scales(const Circuit& c, double beta, const Phasors& p) {
  const Cx y_nominal = Admittance(c.z1) + Admittance(c.z2);
  const Cx z_line(c.line_r, c.line_x);
  // A phase's whole admittance, line and load; phase A's load is an open
  // circuit for a vanishing load factor.
  auto phase = [&](double factor) {
    const Cx y_load = factor * y_nominal;
    return y_load == 0.0 ? 0.0 : 1.0 / (z_line + 1.0 / y_load);
  };
  const std::array<Cx, 3> y = {phase(beta), phase(1), phase(1)};
  const Cx y_sum = y[0] + y[1] + y[2];
  const Cx y_all = y_sum + 1.0 / Cx(c.neutral_r, c.neutral_x);
  const double star = c.emf * (std::abs(y[0]) + std::abs(y[1]) + std::abs(y[2])) / std::abs(y_all);
  RoundingScales s;
  double currents = 0;
  for (size_t n = 0; n < 3; ++n) {
    s.u[n] = std::abs(p.u[n]) + star;
    s.i[n] = std::abs(p.i[n]) + star * std::abs(y[n]);
    currents += s.i[n];
  }
  // Phase A's load is recovered from its whole impedance less the line, so
  // its voltage carries the rounding of that whole impedance.
  s.u[0] += std::abs(p.i[0]) * (std::abs(z_line) + 1 / std::abs(beta * y_nominal));
  s.u[3] = std::abs(p.u[3]) + star;
  s.i[3] = currents + star * std::abs(y_sum);
  return s;
}

}  // namespace calc_reference
