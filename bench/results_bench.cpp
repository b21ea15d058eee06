// The whole results step without the screen: prepare the circuit, solve
// the twelve load factors and format the four pages.
#include <benchmark/benchmark.h>

#include <string>

#include "calc/circuit_solver.h"
#include "model/circuit_rules.h"
#include "model/format_mask.h"
#include "model/result_pages.h"

namespace {

void SetUpCircuit() {
  model::CircuitData& c = model::circuit;
  // Clearing comes first, as it would wipe the constants and inputs set after it.
  c = model::CircuitData{};
  model::SetCircuitConstants(c);
  c.SourceEmf = 220;
  c.LineR = 0.5f;
  c.LineX = 0.8f;
  c.NeutralR = 2;
  c.NeutralX = 1.5f;
  c.Z1R = 12;
  c.Z1Xc = 30;
  c.Z1XL = 25;
  c.Z1Rint = 1.5f;
  c.Z2R = 40;
  // No capacitor here, so the second load is purely inductive: 40 + 0.7 = 40.7 resistive and 15
  // reactive, while the first has 25 - 30 = -5.
  c.Z2Xc = 0;
  c.Z2XL = 15;
  c.Z2Rint = 0.7f;
  c.SourceEntered = c.LoadEntered = 1;
}

void BM_ResultsStep(benchmark::State& state) {
  SetUpCircuit();
  model::CircuitData& c = model::circuit;
  for (auto _ : state) {
    // Must precede the solving, which reads the EMFs and impedances it leaves in calc::solver. The
    // inputs are not changed by either, so every iteration does the same work.
    calc::PrepareCircuit(c, calc::solver);
    for (int16_t k = 1; k <= model::LOAD_FACTOR_COUNT; ++k)
      calc::SolveLoadFactor(c, calc::solver, k);
    size_t chars = 0;
    for (const model::ResultPage& page : model::RESULT_PAGES) {
      const int q = page.quantity;
      for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
        // Each quantity holds its magnitude at q and its angle in degrees at q + 1; k counts from
        // 1.
        chars += model::FormatMask(c.UResult[q][k], page.voltage_mask).size();
        chars += model::FormatMask(c.UResult[q + 1][k], model::ANGLE_MASK).size();
        chars += model::FormatMask(c.IResult[q][k], model::CURRENT_MASK).size();
        chars += model::FormatMask(c.IResult[q + 1][k], model::ANGLE_MASK).size();
      }
    }
    // Keeps the compiler from dropping the formatting as unused.
    benchmark::DoNotOptimize(chars);
  }
}
BENCHMARK(BM_ResultsStep)->Unit(benchmark::kMicrosecond);

}  // namespace
