// The three-phase circuit solved for one load factor at a time: Millman's
// theorem gives the displacement of the load star point, and from it the
// line currents, the load voltages and the neutral current.
#pragma once

#include <cstdint>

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

inline SolverState solver;

// The source EMFs and the nominal phase load, from the circuit data.
void PrepareCircuit();
// Row k (1..12) of the result tables for LoadFactor(k); angles in degrees.
void SolveLoadFactor(int16_t k);

}  // namespace calc
