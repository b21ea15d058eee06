// No circuit the forms can accept makes the solver produce a number the
// results table cannot show.
//
// Why it holds: every divisor has a positive real part. LineR and NeutralR
// are at least 0.001, load resistances are never negative, so ZA, ZB, Zn
// and the sum of admittances all have Re > 0 as long as Re Zp >= 0; the sum
// Z1 + Z2 is not zero because an absent circuit carries 1e22 ohms, a
// capacitor brings its loss resistance, and two pure coils add up to a
// positive reactance. The squares of 1e22 ohms and of a 1e10 times enlarged
// phase A load are formed in double. The tests below check the one step of
// that argument that rounding could break, Re Zp >= 0, together with the
// results, at the corners of the input space: every element 0, 0.001 or
// 999, absent circuits, pure coils, pure capacitors, resonance (Xc = XL).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calc/circuit_solver.h"
#include "model/circuit_data.h"
#include "model/format_mask.h"
#include "platform/display.h"
#include "tests/support/session.h"

namespace {

using model::circuit;

using Elements = std::array<float, 4>;  // R, Xc, XL, Rint

// Every circuit the load form can leave with its elements at the corners;
// all four 0 is the absent circuit.
std::vector<Elements> CornerCircuits() {
  const float corner[3] = {0, 0.001f, 999};
  std::vector<Elements> out;
  for (float r : corner)
    for (float xc : corner)
      for (float xl : corner)
        for (float rint : corner) {
          if (xl == 0 && rint != 0) continue;  // Rint is asked for only with a coil
          out.push_back({r, xc, xl, rint});
        }
  return out;
}

void SetCircuit(float* r, float* xc, float* xl, float* rint, const Elements& e) {
  *r = e[0] + e[1] + e[2] + e[3] == 0 ? model::ABSENT_BRANCH_R : e[0];
  *xc = e[1];
  *xl = e[2];
  *rint = e[3];
}

// The values of one row: finite, an angle within a half turn, a magnitude
// not negative. The largest magnitude seen is kept for the width check.
std::string RowProblem(int16_t k, float& largest) {
  for (int q = 1; q <= 8; ++q) {
    for (const auto* table : {&circuit.UResult, &circuit.IResult}) {
      const float v = (*table)[q][k];
      if (!std::isfinite(v)) return "non-finite q=" + std::to_string(q);
      if (q % 2 == 0 && std::fabs(v) > 180) return "angle out of range q=" + std::to_string(q);
      if (q % 2 == 1 && v < 0) return "negative magnitude q=" + std::to_string(q);
      if (q % 2 == 1) largest = std::max(largest, v);
    }
  }
  return {};
}

TEST(SolverFinite, EveryCornerOfTheInputSpace) {
  testing_support::Session s;
  s.start_up();
  const auto loads = CornerCircuits();
  const float source_corner[2] = {0.001f, 999};
  long circuits = 0;
  float largest = 0;
  for (int mask = 0; mask < 32; ++mask) {
    float* source[5] = {&circuit.SourceEmf, &circuit.LineR, &circuit.LineX, &circuit.NeutralR,
                        &circuit.NeutralX};
    for (int n = 0; n < 5; ++n) *source[n] = source_corner[(mask >> n) & 1];
    for (const Elements& z1 : loads) {
      for (const Elements& z2 : loads) {
        if (z1 == Elements{} && z2 == Elements{}) continue;  // refused by the load form
        SetCircuit(&circuit.Z1R, &circuit.Z1Xc, &circuit.Z1XL, &circuit.Z1Rint, z1);
        SetCircuit(&circuit.Z2R, &circuit.Z2Xc, &circuit.Z2XL, &circuit.Z2Rint, z2);
        calc::PrepareCircuit(circuit, calc::solver);
        ++circuits;
        const auto& sv = calc::solver;
        ASSERT_TRUE(std::isfinite(sv.Zp.re) && std::isfinite(sv.Zp.im));
        ASSERT_GE(sv.Zp.re, 0) << "source mask " << mask;
        for (int16_t k = 1; k <= 12; ++k) {
          calc::SolveLoadFactor(circuit, calc::solver, k);
          ASSERT_GT(sv.ZA.re, 0);
          const std::string problem = RowProblem(k, largest);
          ASSERT_EQ(problem, "") << "source mask " << mask << " Z1 " << z1[0] << "/" << z1[1] << "/"
                                 << z1[2] << "/" << z1[3] << " Z2 " << z2[0] << "/" << z2[1] << "/"
                                 << z2[2] << "/" << z2[3] << " k=" << k;
        }
      }
    }
  }
  // Even the largest value, in the narrowest mask for it, stays on the row
  // when it starts in the last field's column.
  const std::string widest = model::FormatMask(largest, "####.###");
  EXPECT_LE(62 + widest.size() - 1, static_cast<size_t>(platform::kColumns)) << widest;
  std::printf("  largest magnitude %s\n", widest.c_str());
  EXPECT_EQ(circuits,
            32L * (static_cast<long>(loads.size()) * static_cast<long>(loads.size()) - 1));
}

}  // namespace
