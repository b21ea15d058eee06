/*
 * Sets the circuit's constants, tests its data for completeness and marks absent load circuits.
 * FNLoadComplete tells something only before MarkAbsentBranches, whose 1e22 in an empty circuit
 * makes the sum positive.
 */
#include "model/circuit_rules.h"

namespace model {

void SetCircuitConstants(CircuitData& c) {
  for (int16_t i = 1; i <= LOAD_FACTOR_COUNT; ++i) c.LoadFactor[i] = LOAD_FACTORS[i - 1];
  c.Pi = 3.1415926f;
}

int16_t FNSourceComplete(const CircuitData& c) {
  const float product = c.LineR * c.SourceEmf * c.LineX * c.NeutralR * c.NeutralX;
  return product > 0 ? 1 : 0;
}

int16_t FNLoadComplete(const CircuitData& c) {
  const float sum = c.Z2R + c.Z1R + c.Z1XL + c.Z2XL + c.Z1Xc + c.Z2Xc;
  return sum > 0 ? 1 : 0;
}

void MarkAbsentBranches(CircuitData& c) {
  if (c.Z1XL + c.Z1R + c.Z1Rint + c.Z1Xc == 0) c.Z1R = ABSENT_BRANCH_R;
  if (c.Z2XL + c.Z2R + c.Z2Rint + c.Z2Xc == 0) c.Z2R = ABSENT_BRANCH_R;
}

}  // namespace model
