// The solver works on the circuit data and state it is handed and on
// nothing else: two circuits solved row by row in turn get the tables each
// gets alone, and the program-wide data neither steers nor takes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "calc/circuit_solver.h"
#include "model/circuit_data.h"
#include "model/circuit_rules.h"
#include "tests/support/session.h"

namespace {

struct Solved {
  model::CircuitData circuit;
  calc::SolverState state;
};

model::CircuitData Circuit(float emf, float line_r, float neutral_r, float z1_r, float z2_xl) {
  model::CircuitData c;
  model::SetCircuitConstants(c);
  c.SourceEmf = emf;
  c.LineR = line_r;
  c.LineX = 1;
  c.NeutralR = neutral_r;
  c.NeutralX = 1;
  c.Z1R = z1_r;
  c.Z2XL = z2_xl;
  model::MarkAbsentBranches(c);
  c.SourceEntered = c.LoadEntered = 1;
  return c;
}

Solved Alone(const model::CircuitData& c) {
  Solved s{c, {}};
  calc::PrepareCircuit(s.circuit, s.state);
  for (int16_t k = 1; k <= 12; ++k) calc::SolveLoadFactor(s.circuit, s.state, k);
  return s;
}

template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(SolverState, TwoCircuitsSideBySideEachAsIfAlone) {
  testing_support::Session session;
  const model::CircuitData first = Circuit(100, 1, 2, 10, 0);
  const model::CircuitData second = Circuit(380, 0.2f, 7, 25, 40);
  const Solved first_alone = Alone(first);
  const Solved second_alone = Alone(second);
  ASSERT_FALSE(SameBytes(first_alone.circuit.UResult, second_alone.circuit.UResult));

  // A circuit and state of the screens' that neither solve may touch, nor
  // read: a solve that took this Pi would turn its angles.
  model::circuit = Circuit(220, 0.5f, 3, 0, 15);
  model::circuit.Pi = 3;
  model::circuit.UResult[1][1] = 12345;
  calc::solver.UnN = {6, 7};
  const model::CircuitData program_circuit = model::circuit;
  const calc::SolverState program_solver = calc::solver;

  Solved a{first, {}}, b{second, {}};
  calc::PrepareCircuit(a.circuit, a.state);
  calc::PrepareCircuit(b.circuit, b.state);
  for (int16_t k = 1; k <= 12; ++k) {
    calc::SolveLoadFactor(a.circuit, a.state, k);
    calc::SolveLoadFactor(b.circuit, b.state, k);
  }
  EXPECT_TRUE(SameBytes(a.circuit, first_alone.circuit));
  EXPECT_TRUE(SameBytes(a.state, first_alone.state));
  EXPECT_TRUE(SameBytes(b.circuit, second_alone.circuit));
  EXPECT_TRUE(SameBytes(b.state, second_alone.state));
  EXPECT_TRUE(SameBytes(model::circuit, program_circuit));
  EXPECT_TRUE(SameBytes(calc::solver, program_solver));
}

}  // namespace
