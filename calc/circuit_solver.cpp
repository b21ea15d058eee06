#include "calc/circuit_solver.h"

#include <cmath>

#include "calc/complex_functions.h"
#include "model/circuit_data.h"

namespace calc {
namespace {

// Sums and differences are formed in double and stored as floats.
float Add(double a, double b) { return static_cast<float>(a + b); }
float Sub(double a, double b) { return static_cast<float>(a - b); }

Complex Div(const Complex& n, const Complex& d) {
  return {FNCdivRe(n.re, n.im, d.re, d.im), FNCdivIm(n.re, n.im, d.re, d.im)};
}

Complex Mul(const Complex& a, const Complex& b) {
  return {FNCmulRe(a.re, a.im, b.re, b.im), FNCmulIm(a.re, a.im, b.re, b.im)};
}

Complex Reciprocal(const Complex& z) { return Div({1, 0}, z); }

// A new term first, then what was summed so far.
Complex Accumulate(const Complex& term, const Complex& sum) {
  return {Add(term.re, sum.re), Add(term.im, sum.im)};
}

Complex Emf(float magnitude, float angle) {
  return {static_cast<float>(magnitude * std::cos(double{angle})),
          static_cast<float>(magnitude * std::sin(double{angle}))};
}

// A series circuit: resistor, the capacitor's loss resistance and the
// coil's own resistance; the coil counts positive, the capacitor negative.
Complex LoadCircuit(float r, float xc, float xl, float rint) {
  return {static_cast<float>(model::CAP_LOSS_TANGENT * xc + r + rint), Sub(xl, xc)};
}

// A phasor into quantity q (magnitude) and q + 1 (angle, degrees) of row k.
void StorePhasor(model::ResultTable& table, float pi, int16_t q, int16_t k, const Complex& z) {
  table[q][k] = FNAmod(z.re, z.im);
  const float radians = FNAarg(z.re, z.im, pi);
  table[q + 1][k] = static_cast<float>(180 * double{radians} / pi);
}

// One phase: the current its EMF less the star-point displacement drives
// through the whole phase, and the voltage that current makes across the
// load alone.
void SolvePhase(model::CircuitData& c, const Complex& drive, const Complex& z_phase,
                const Complex& z_load, int16_t q, int16_t k, Complex& current, Complex& voltage) {
  current = Div(drive, z_phase);
  voltage = Mul(current, z_load);
  StorePhasor(c.UResult, c.Pi, q, k, voltage);
  StorePhasor(c.IResult, c.Pi, q, k, current);
}

}  // namespace

void PrepareCircuit(const model::CircuitData& c, SolverState& s) {
  s.Zline = {c.LineR, c.LineX};
  s.Zn = {c.NeutralR, c.NeutralX};
  s.EA = {c.SourceEmf, 0};
  float a = static_cast<float>((-120 * double{c.Pi}) / 180);
  s.EB = Emf(c.SourceEmf, a);
  a = static_cast<float>((double{c.Pi} * 120) / 180);
  s.EC = Emf(c.SourceEmf, a);
  s.Z1 = LoadCircuit(c.Z1R, c.Z1Xc, c.Z1XL, c.Z1Rint);
  s.Z2 = LoadCircuit(c.Z2R, c.Z2Xc, c.Z2XL, c.Z2Rint);
  const Complex p = Mul(s.Z1, s.Z2);
  const Complex sum = {Add(s.Z2.re, s.Z1.re), Add(s.Z2.im, s.Z1.im)};
  s.Zp = Div(p, sum);
  s.ZB = {Add(c.LineR, s.Zp.re), Add(c.LineX, s.Zp.im)};
}

void SolveLoadFactor(model::CircuitData& c, SolverState& s, int16_t k) {
  const double beta = c.LoadFactor[k];

  s.ZA = {Add(s.Zp.re / beta, c.LineR), Add(s.Zp.im / beta, c.LineX)};

  // Millman: the EMFs driven through their phase impedances...
  Complex a = Div(s.EA, s.ZA);
  a = Accumulate(Div(s.EB, s.ZB), a);
  a = Accumulate(Div(s.EC, s.ZB), a);
  // ...over the sum of all admittances at the star point.
  Complex y = Reciprocal(s.ZA);
  const Complex yb = Reciprocal(s.ZB);
  y = Accumulate({static_cast<float>(2 * double{yb.re}), static_cast<float>(2 * double{yb.im})}, y);
  y = Accumulate(Reciprocal(s.Zn), y);

  s.UnN = Div(a, y);
  StorePhasor(c.UResult, c.Pi, model::Q_NEUTRAL, k, s.UnN);

  const Complex da = {Sub(s.EA.re, s.UnN.re), Sub(s.EA.im, s.UnN.im)};
  const Complex db = {Sub(s.EB.re, s.UnN.re), Sub(s.EB.im, s.UnN.im)};
  const Complex dc = {Sub(s.EC.re, s.UnN.re), Sub(s.EC.im, s.UnN.im)};

  // Phase A's load alone: its total impedance less the line wire.
  const Complex za_load = {Sub(s.ZA.re, c.LineR), Sub(s.ZA.im, c.LineX)};
  SolvePhase(c, da, s.ZA, za_load, model::Q_PHASE_A, k, s.IA, s.UA);
  SolvePhase(c, db, s.ZB, s.Zp, model::Q_PHASE_B, k, s.IB, s.UB);
  SolvePhase(c, dc, s.ZB, s.Zp, model::Q_PHASE_C, k, s.IC, s.UC);

  s.IN = Accumulate(s.IC, Accumulate(s.IB, s.IA));
  StorePhasor(c.IResult, c.Pi, model::Q_NEUTRAL, k, s.IN);
}

}  // namespace calc
