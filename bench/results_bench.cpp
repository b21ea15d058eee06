// The whole results step without the screen: prepare the circuit, solve
// the twelve load factors and format the four pages.
#include <benchmark/benchmark.h>

#include <string>

#include "calc/circuit_solver.h"
#include "model/circuit_data.h"
#include "model/format_mask.h"

namespace {

void SetUpCircuit() {
  model::CircuitData& c = model::circuit;
  c = model::CircuitData{};
  constexpr float kFactors[12] = {1e-10f, 0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (int k = 1; k <= 12; ++k) c.LoadFactor[k] = kFactors[k - 1];
  c.Pi = 3.1415926f;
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
  c.Z2Xc = 0;
  c.Z2XL = 15;
  c.Z2Rint = 0.7f;
  c.SourceEntered = c.LoadEntered = 1;
}

void BM_ResultsStep(benchmark::State& state) {
  SetUpCircuit();
  const model::CircuitData& c = model::circuit;
  for (auto _ : state) {
    calc::PrepareCircuit();
    for (int16_t k = 1; k <= 12; ++k) calc::SolveLoadFactor(k);
    size_t chars = 0;
    for (int p = 0; p < 4; ++p) {
      const char* voltage_mask = p == 3 ? "####.###" : "#####.##";
      for (int k = 1; k <= 12; ++k) {
        chars += model::FormatMask(c.UResult[2 * p + 1][k], voltage_mask).size();
        chars += model::FormatMask(c.UResult[2 * p + 2][k], "####.###").size();
        chars += model::FormatMask(c.IResult[2 * p + 1][k], "#####.##").size();
        chars += model::FormatMask(c.IResult[2 * p + 2][k], "####.###").size();
      }
    }
    benchmark::DoNotOptimize(chars);
  }
}
BENCHMARK(BM_ResultsStep)->Unit(benchmark::kMicrosecond);

}  // namespace
