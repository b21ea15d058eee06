// The rules the forms and the report share, on circuits set directly.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "model/circuit_rules.h"

namespace {

using model::CircuitData;

CircuitData Source(float emf, float lr, float lx, float nr, float nx) {
  CircuitData c;
  c.SourceEmf = emf;
  c.LineR = lr;
  c.LineX = lx;
  c.NeutralR = nr;
  c.NeutralX = nx;
  return c;
}

TEST(CircuitRules, SourceNeedsAllFiveValues) {
  EXPECT_EQ(model::FNSourceComplete(Source(220, 0.5f, 1.2f, 3, 4.5f)), 1);
  // Tiny values still count as entered; only zero means a missing one.
  EXPECT_EQ(model::FNSourceComplete(Source(0.001f, 0.001f, 0.001f, 0.001f, 0.001f)), 1);
  // Each pass blanks one value and keeps the other four, so pass 1 tries 220, 0, 1.2, 3, 4.5.
  for (int zero = 0; zero < 5; ++zero) {
    float v[5] = {220, 0.5f, 1.2f, 3, 4.5f};
    v[zero] = 0;
    EXPECT_EQ(model::FNSourceComplete(Source(v[0], v[1], v[2], v[3], v[4])), 0) << "value " << zero;
  }
}

// One load and its expected results: the completeness flag, then R of each branch after
// MarkAbsentBranches, which replaces it only when all four values of that branch are zero.
struct LoadCase {
  const char* name;
  float z1[4];  // R, Xc, XL, Rint
  float z2[4];
  int16_t complete;
  float z1r_after, z2r_after;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of raw
// bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadRules : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadRules, CompletenessAndAbsentBranches) {
  const LoadCase& t = GetParam();
  CircuitData c;
  c.Z1R = t.z1[0], c.Z1Xc = t.z1[1], c.Z1XL = t.z1[2], c.Z1Rint = t.z1[3];
  c.Z2R = t.z2[0], c.Z2Xc = t.z2[1], c.Z2XL = t.z2[2], c.Z2Rint = t.z2[3];
  // Completeness is asked first, because marking overwrites R, one of the values it depends on.
  EXPECT_EQ(model::FNLoadComplete(c), t.complete);
  model::MarkAbsentBranches(c);
  EXPECT_EQ(c.Z1R, t.z1r_after);
  EXPECT_EQ(c.Z2R, t.z2r_after);
  // Only R ever changes.
  EXPECT_EQ(c.Z1Xc, t.z1[1]);
  EXPECT_EQ(c.Z2Rint, t.z2[3]);
}

constexpr float kAbsent = model::ABSENT_BRANCH_R;

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadRules,
    ::testing::Values(
        LoadCase{"resistor in Z1, Z2 empty", {10, 0, 0, 0}, {0, 0, 0, 0}, 1, 10, kAbsent},
        LoadCase{"capacitor in Z2 only", {0, 0, 0, 0}, {0, 7, 0, 0}, 1, kAbsent, 0},
        LoadCase{"both empty", {0, 0, 0, 0}, {0, 0, 0, 0}, 0, kAbsent, kAbsent},
        // An internal resistance alone does not make the load complete, but
        // the circuit that has it is not absent either.
        LoadCase{"internal resistances alone", {0, 0, 0, 2}, {0, 0, 0, 3}, 0, 0, 0},
        LoadCase{"both present", {1, 2, 3, 4}, {5, 6, 7, 8}, 1, 1, 5}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores here, and names must stay unique
      // after the replacement: "both empty" becomes "both_empty".
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

}  // namespace
