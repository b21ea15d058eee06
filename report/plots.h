// The report's pictures: the curves against the load factor and the two
// vector diagrams of one row, to scale.
#pragma once

#include <array>
#include <complex>
#include <string>
#include <vector>

namespace report {

using Phasor = std::complex<double>;

// Everything a diagram of one load factor needs, in volts and amperes.
struct PhasorRow {
  double beta = 0;
  Phasor EA, EB, EC;  // source EMFs, from the source star point O
  Phasor UnN;         // the load star point N' against O
  Phasor UA, UB, UC;  // load voltages
  Phasor IA, IB, IC, IN;
  Phasor Zline;       // one line wire
};

// Magnitudes against beta: the load voltages and UnN, or the currents and IN.
std::string VoltageCurves(const std::vector<PhasorRow>& rows);
std::string CurrentCurves(const std::vector<PhasorRow>& rows);

// The topographic diagram: E from O, N' and UnN, the load voltages from N'
// and the line drops that close each phase.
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
};
Scale DiagramScale(double largest, double room_px);

}  // namespace report
