// Complex arithmetic on pairs of single-precision numbers: a + jb is the
// first operand, c + jd the second. Every intermediate is a double, so the
// squares of an absent circuit's 1e22 ohms stay in range; only the result
// is rounded to single precision.
#pragma once

namespace calc {

// |a + jb|
float FNAmod(float a, float b);
// The angle of x + jy in radians; short phasors and those within about
// 0.57 degrees of the positive real axis get exactly 0; `circuit_pi` is the
// Pi of the circuit being solved.
float FNAarg(float x, float y, float circuit_pi);
// (a + jb)(c + jd)
float FNCmulRe(float a, float b, float c, float d);
float FNCmulIm(float a, float b, float c, float d);
// (a + jb) / (c + jd); the caller never passes a zero divisor.
float FNCdivRe(float a, float b, float c, float d);
float FNCdivIm(float a, float b, float c, float d);

}  // namespace calc
