/*
 * Computes the modulus, angle, product and quotient of complex numbers handed over as separate
 * real and imaginary floats. A product or quotient takes two calls, Re and Im, on the same four
 * operands, so a caller must not overwrite an operand between them.
 */
#include "calc/complex_functions.h"

#include <cmath>

namespace calc {

float FNAmod(float a, float b) {
  const double x = a, y = b;
  return static_cast<float>(std::sqrt(x * x + y * y));
}

float FNAarg(float x, float y, float circuit_pi) {
  const double re = x, im = y;
  const double pi = circuit_pi;
  // Each rule that holds replaces what the earlier ones gave; the order
  // matters for the last two.
  double r = 0;
  // The arctangent alone covers only the right half-plane, so the next two rules shift it by pi:
  // -1 + j1 gives -pi/4, then 3pi/4.
  if (re > 0) r = std::atan(im / re);
  if (re < 0 && im > 0) r = pi + std::atan(im / re);
  if (re < 0 && im < 0) r = std::atan(im / re) - pi;
  if (re < 0 && im == 0) r = pi;
  if (re == 0 && im > 0) r = pi / 2;
  if (re == 0 && im < 0) r = -pi / 2;
  if (std::fabs(re) < 0.01 && std::fabs(im) < 0.01) r = 0;
  // At 100 + j0.9 the ratio is 0.009, so the angle becomes 0.
  if (re > 0 && std::fabs(im / re) < 0.01) r = 0;
  return static_cast<float>(r);
}

float FNCmulRe(float a, float b, float c, float d) {
  return static_cast<float>(double{c} * a - double{d} * b);
}

float FNCmulIm(float a, float b, float c, float d) {
  return static_cast<float>(double{d} * a + double{c} * b);
}

float FNCdivRe(float a, float b, float c, float d) {
  const double den = double{c} * c + double{d} * d;
  return static_cast<float>((double{c} * a + double{d} * b) / den);
}

float FNCdivIm(float a, float b, float c, float d) {
  const double den = double{c} * c + double{d} * d;
  return static_cast<float>((double{c} * b - double{d} * a) / den);
}

}  // namespace calc
