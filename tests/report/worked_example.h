#pragma once

#include "report/core/circuit.h"
#include "report/core/solution.h"

namespace report_tests {

// The course's worked example: 100 V, line 1 + j1 Ω, neutral 2 + j1 Ω and
// a 10 Ω resistor per phase.
inline report::Circuit WorkedExampleCircuit() {
  report::Circuit c;
  c.emf = 100;
  c.line = {1, 1};
  c.neutral = {2, 1};
  c.z1 = {10, 0, 0, 0};
  return c;
}

inline report::Solution WorkedExample() { return report::Solve(WorkedExampleCircuit()); }

}  // namespace report_tests
