// The program-wide data: the circuit under study, the load factors, the
// result tables, the data-entered flags and the working variables that
// several modules share. Everything lives from start-up to exit.
#pragma once

#include <array>
#include <cstdint>

namespace model {

// A capacitor's loss resistance is this fraction of its reactance.
inline constexpr double CAP_LOSS_TANGENT = 0.1;
// The resistance that stands for an absent load circuit.
inline constexpr float ABSENT_BRANCH_R = 1e22f;

// The largest value a form's cell takes, and the report with it.
inline constexpr int16_t MAX_CELL_VALUE = 999;

// Quantity q of UResult and IResult: a phasor's magnitude is at q, its
// angle in degrees at q + 1.
inline constexpr int16_t Q_PHASE_A = 1;
inline constexpr int16_t Q_PHASE_B = 3;
inline constexpr int16_t Q_PHASE_C = 5;
inline constexpr int16_t Q_NEUTRAL = 7;

// How many load factors the circuit is solved for: LoadFactor(1..12).
inline constexpr int16_t LOAD_FACTOR_COUNT = 12;

// [quantity 0..8][load-factor index 0..12]; index 0 of either is unused.
using ResultTable = std::array<std::array<float, LOAD_FACTOR_COUNT + 1>, 9>;

struct CircuitData {
  float SourceEmf = 0, LineR = 0, LineX = 0, NeutralR = 0, NeutralX = 0;
  float Z1R = 0, Z1Xc = 0, Z1XL = 0, Z1Rint = 0;
  float Z2R = 0, Z2Xc = 0, Z2XL = 0, Z2Rint = 0;
  int16_t SourceEntered = 0;
  int16_t LoadEntered = 0;
  std::array<float, LOAD_FACTOR_COUNT + 1> LoadFactor{};
  float Pi = 0;
  ResultTable UResult{};
  ResultTable IResult{};
};

struct WorkingVariables {
  int16_t Idx = 0;
  float EditNumber = 0;
  int16_t FormDone = 0;
  float FrameMode = 0;
};

inline CircuitData circuit;
inline WorkingVariables work;

}  // namespace model
