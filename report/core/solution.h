// What solving one circuit gives: the screen's tables and, for each load
// factor, the phasors and impedances behind them.
#pragma once

#include <array>
#include <complex>
#include <string>
#include <vector>

#include "calc/circuit_solver.h"
#include "model/circuit_data.h"
#include "report/core/circuit.h"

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

// What one run computed: the screen's tables (model::circuit's UResult and
// IResult) plus the phasors and impedances behind them.
struct Solution {
  std::array<float, model::LOAD_FACTOR_COUNT + 1> beta{};
  model::ResultTable U{}, I{};  // as UResult, IResult
  Phasor Z1, Z2, Zp, ZB;
  std::array<Phasor, model::LOAD_FACTOR_COUNT + 1> ZA{};
  std::vector<PhasorRow> rows;  // rows[k-1] for load factor k
  Phasor Zline, Zn;  // the wires as entered
  Circuit circuit;  // what was solved
  // The solver's own working values after load factor k, states[k-1]: the
  // step-by-step working shows these, not a second solve.
  std::vector<calc::SolverState> states;
};

// Runs the program's own solver over the twelve load factors.
Solution Solve(const Circuit& circuit);

}  // namespace report
