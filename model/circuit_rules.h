// The rules every user of the circuit data shares: the load factors, when
// the source and the load are complete, and how an absent circuit is
// marked. The forms, the solver and the report all go by these.
#pragma once

#include <array>
#include <cstdint>

#include "model/circuit_data.h"

namespace model {

// LoadFactor(1..12). The first one leaves phase A practically open
// without a division by zero.
inline constexpr std::array<float, LOAD_FACTOR_COUNT> LOAD_FACTORS = {1e-10f, 0.5f, 1, 2, 3, 4,
                                                                      5,      6,    7, 8, 9, 10};

// What start-up puts into the circuit data: the load factors and Pi.
void SetCircuitConstants(CircuitData& c);

// 1 when all five source and wire values are non-zero (none can be
// negative, so their product tells).
int16_t FNSourceComplete(const CircuitData& c);
// 1 when a resistor, capacitor or coil of either circuit is non-zero; the
// internal resistances do not count, as one can only be non-zero together
// with its XL.
int16_t FNLoadComplete(const CircuitData& c);
// A circuit whose four values are all 0 gets R = ABSENT_BRANCH_R, which
// the solver sees as an open circuit.
void MarkAbsentBranches(CircuitData& c);

}  // namespace model
