// The three-phase circuit solved for one load factor at a time: Millman's
// theorem gives the displacement of the load star point, and from it the
// line currents, the load voltages and the neutral current.
#pragma once

#include <cstdint>

#include "model/circuit_data.h"

namespace calc {

// A phasor or an impedance, each part rounded to single precision whenever
// it is stored.
struct Complex {
  float re = 0;
  float im = 0;
};

// The working values of the solver. Zline and Zn are the wires as entered.
struct SolverState {
  Complex EA, EB, EC;
  Complex Z1, Z2, Zp;
  Complex Zline, Zn;
  Complex ZB, ZA;
  Complex UnN;
  Complex IA, IB, IC;
  Complex UA, UB, UC;
  Complex IN;
};

// The interactive program's working values; the report keeps its own.
inline SolverState solver;

// The source EMFs and the nominal phase load, from the circuit data.
void PrepareCircuit(const model::CircuitData& c, SolverState& s);
// Row k (1..12) of c's result tables for LoadFactor(k); angles in degrees.
// Needs PrepareCircuit to have run on the same c and s.
void SolveLoadFactor(model::CircuitData& c, SolverState& s, int16_t k);

}  // namespace calc
