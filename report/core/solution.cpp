/*
 * Runs the solver over the load factors of one circuit and copies out what the tables, pictures
 * and working need. Solve sets the constants, applies the entered values and prepares the circuit,
 * in that order, before the loop. Each pass then solves one factor into the same solver state, so
 * its phasors are copied before the next pass reuses it.
 */
#include "report/core/solution.h"

#include "calc/circuit_solver.h"
#include "model/circuit_rules.h"
#include "report/core/number_text.h"

namespace report {
namespace {

// Widening float to double is exact, so the solver's single-precision value comes through
// unchanged.
Phasor PhasorOf(const calc::Complex& c) { return {c.re, c.im}; }

// The circuit in the words of the entry forms, for the pictures to name.
std::string CircuitWords(const Circuit& circuit) {
  auto branch = [](const char* name, const std::array<float, 4>& z) {
    if (IsAbsent(z)) return std::string(name) + " отсутствует";
    return std::string(name) + ": R = " + FloatText(z[0]) + ", Xc = " + FloatText(z[1]) +
           ", XL = " + FloatText(z[2]) + ", Rint = " + FloatText(z[3]) + " Ом";
  };
  return "E = " + FloatText(circuit.emf) + " В; линия: R = " + FloatText(circuit.line[0]) +
         ", X = " + FloatText(circuit.line[1]) +
         " Ом; нейтраль: R = " + FloatText(circuit.neutral[0]) +
         ", X = " + FloatText(circuit.neutral[1]) + " Ом; " + branch("Z1", circuit.z1) + "; " +
         branch("Z2", circuit.z2);
}

}  // namespace

Solution Solve(const Circuit& circuit) {
  // Data and working values of this solve alone: the screens' own stay as
  // they are.
  model::CircuitData c;
  model::SetCircuitConstants(c);
  ApplyToCircuit(circuit, c);
  calc::SolverState v;
  calc::PrepareCircuit(c, v);
  Solution s;
  s.Z1 = PhasorOf(v.Z1);
  s.Z2 = PhasorOf(v.Z2);
  s.Zp = PhasorOf(v.Zp);
  s.ZB = PhasorOf(v.ZB);
  s.Zline = PhasorOf(v.Zline);
  s.Zn = PhasorOf(v.Zn);
  s.circuit = circuit;
  const std::string words = CircuitWords(circuit);
  // beta and ZA are indexed by k itself and leave slot 0 at zero, while rows and states are
  // appended, so factor k lands at k−1 there.
  for (int16_t k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
    calc::SolveLoadFactor(c, v, k);
    s.beta[k] = c.LoadFactor[k];
    s.ZA[k] = PhasorOf(v.ZA);
    PhasorRow row;
    row.beta = c.LoadFactor[k];
    row.EA = PhasorOf(v.EA);
    row.EB = PhasorOf(v.EB);
    row.EC = PhasorOf(v.EC);
    row.UnN = PhasorOf(v.UnN);
    row.UA = PhasorOf(v.UA);
    row.UB = PhasorOf(v.UB);
    row.UC = PhasorOf(v.UC);
    row.IA = PhasorOf(v.IA);
    row.IB = PhasorOf(v.IB);
    row.IC = PhasorOf(v.IC);
    row.IN = PhasorOf(v.IN);
    row.circuit = words;
    s.rows.push_back(row);
    s.states.push_back(v);
  }
  // Taken after the loop, when each factor has been solved.
  s.U = c.UResult;
  s.I = c.IResult;
  return s;
}

}  // namespace report
