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

}  // namespace

void PrepareCircuit() {
  const model::CircuitData& c = model::circuit;
  SolverState& s = solver;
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

void SolveLoadFactor(int16_t k) {
  model::CircuitData& c = model::circuit;
  SolverState& s = solver;
  auto& u = c.UResult;
  auto& i = c.IResult;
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
  u[7][k] = FNAmod(s.UnN.re, s.UnN.im);
  u[8][k] = FNAarg(s.UnN.re, s.UnN.im);

  const Complex da = {Sub(s.EA.re, s.UnN.re), Sub(s.EA.im, s.UnN.im)};
  const Complex db = {Sub(s.EB.re, s.UnN.re), Sub(s.EB.im, s.UnN.im)};
  const Complex dc = {Sub(s.EC.re, s.UnN.re), Sub(s.EC.im, s.UnN.im)};

  s.IA = Div(da, s.ZA);
  // Phase A's load alone: its total impedance less the line wire.
  s.UA = Mul(s.IA, {Sub(s.ZA.re, c.LineR), Sub(s.ZA.im, c.LineX)});
  u[1][k] = FNAmod(s.UA.re, s.UA.im);
  u[2][k] = FNAarg(s.UA.re, s.UA.im);
  s.IN = s.IA;
  i[1][k] = FNAmod(s.IA.re, s.IA.im);
  i[2][k] = FNAarg(s.IA.re, s.IA.im);

  s.IB = Div(db, s.ZB);
  s.UB = Mul(s.IB, s.Zp);
  u[3][k] = FNAmod(s.UB.re, s.UB.im);
  u[4][k] = FNAarg(s.UB.re, s.UB.im);
  s.IN = Accumulate(s.IB, s.IN);
  i[3][k] = FNAmod(s.IB.re, s.IB.im);
  i[4][k] = FNAarg(s.IB.re, s.IB.im);

  s.IC = Div(dc, s.ZB);
  s.UC = Mul(s.IC, s.Zp);
  u[5][k] = FNAmod(s.UC.re, s.UC.im);
  u[6][k] = FNAarg(s.UC.re, s.UC.im);
  s.IN = Accumulate(s.IC, s.IN);
  i[5][k] = FNAmod(s.IC.re, s.IC.im);
  i[6][k] = FNAarg(s.IC.re, s.IC.im);

  i[7][k] = FNAmod(s.IN.re, s.IN.im);
  i[8][k] = FNAarg(s.IN.re, s.IN.im);

  for (int q = 2; q <= 8; q += 2) {
    u[q][k] = static_cast<float>(180 * double{u[q][k]} / c.Pi);
    i[q][k] = static_cast<float>(180 * double{i[q][k]} / c.Pi);
  }
}

}  // namespace calc
