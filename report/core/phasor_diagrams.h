// The report's pictures: the curves against the load factor and the two
// vector diagrams of one row, to scale.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace report {

using Phasor = std::complex<double>;

// Everything a diagram of one load factor needs, in volts and amperes.
struct PhasorRow {
  double beta = 0;
  Phasor EA, EB, EC;  // source EMFs, from the source star point N
  Phasor UnN;  // the load star point n against N
  Phasor UA, UB, UC;  // load voltages
  Phasor IA, IB, IC, IN;
  std::string circuit;  // the circuit's values in words, for the pictures' descriptions
};

// Magnitudes against beta: the load voltages and UnN, or the currents and IN.
std::string VoltageCurves(const std::vector<PhasorRow>& rows);
std::string CurrentCurves(const std::vector<PhasorRow>& rows);

// The topographic diagram: the EMFs from N to the source terminals A, B,
// C, UnN from N to n, the load voltages from n to the load terminals a,
// b, c and the line drops from a, b, c to A, B, C.
std::string VoltageDiagram(const PhasorRow& row);
// The radial diagram: the three currents and IN, with IN also built tip to
// tail as the sum.
std::string CurrentDiagram(const PhasorRow& row);

// "1", "0.5", "0" for the first factor: for file names and titles.
std::string BetaName(double beta);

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

// count x 10^exponent written out in full, C locale: (25, -4) "0.0025",
// (8, 5) "800000". Exact, so that no two grid labels come out equal.
std::string ExactDecimal(int64_t count, int exponent);

}  // namespace report
