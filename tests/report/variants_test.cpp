// Variants made for a class: distinct, typeable, solvable, of sensible
// size, of every load kind, and the same from the same seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "report/cli/batch.h"
#include "report/cli/class_file.h"
#include "report/cli/variants.h"
#include "report/core/number_text.h"
#include "report/core/solution.h"

namespace {

// Makes classes of 60 variants from five seeds and sends them round through the class file text:
// written out, read back, compared value by value. Each circuit is then solved and its currents
// and voltages held to the report's limits. Sets and a counter filled over the whole class judge
// what no single row can show, such as duplicates and the mix of load kinds. A second test pins
// the exact text for one seed.
std::vector<float> Values(const report::Circuit& c) {
  return {c.emf,   c.line[0], c.line[1], c.neutral[0], c.neutral[1], c.z1[0], c.z1[1],
          c.z1[2], c.z1[3],   c.z2[0],   c.z2[1],      c.z2[2],      c.z2[3]};
}

// "R", "RL", "RC", "RLC", "L", "C" or "" for an absent branch.
std::string Kind(const std::array<float, 4>& z) {
  // The array holds R, Xc, XL, Rint, so L is read from element 2 and C from element 1. Rint is not
  // looked at: {51, 0, 45, 4.2} gives "RL".
  return std::string(z[0] != 0 ? "R" : "") + (z[2] != 0 ? "L" : "") + (z[1] != 0 ? "C" : "");
}

TEST(MakeVariants, ForEverySeedAClassAStudentCanType) {
  for (const uint64_t seed : {0ull, 1ull, 42ull, 2026ull, 18446744073709551615ull}) {
    const auto rows = report::MakeVariants(60, seed);
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_EQ(rows[0].variant, "В01");
    EXPECT_EQ(rows[59].variant, "В60");
    // Read back as a class file: every row solvable by the forms' rules.
    std::vector<report::Variant> read;
    std::string error;
    // Must hold before going on, as the loop below indexes read by row.
    ASSERT_TRUE(report::ReadVariants(report::ClassFileText(rows), read, error)) << error;
    ASSERT_EQ(read.size(), rows.size());
    std::set<std::vector<float>> distinct;
    std::set<std::string> kinds;
    int absent = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const report::Circuit& c = rows[i].circuit;
      EXPECT_EQ(read[i].error, "") << seed << " " << i;
      EXPECT_EQ(Values(read[i].circuit), Values(c));
      for (const float v : Values(c)) {
        const std::string text = report::FloatText(v);
        EXPECT_LE(text.size(), 4u) << text;
        // The length check alone would let an exponent through: 1e+3 is four characters too.
        EXPECT_EQ(text.find_first_not_of("0123456789."), std::string::npos) << text;
        EXPECT_TRUE(v == 0 || (v >= 0.001f && v <= 999)) << v;
      }
      distinct.insert(Values(c));
      kinds.insert(Kind(c.z1));
      absent += report::IsAbsent(c.z2);
      const report::Solution s = report::Solve(c);
      for (size_t k = 0; k < s.rows.size(); ++k) {
        const auto& r = s.rows[k];
        for (const auto& i : {r.IB, r.IC}) {
          EXPECT_GE(std::abs(i), report::kMinCurrent);
          EXPECT_LE(std::abs(i), report::kMaxCurrent);
        }
        // The first row is left out because phase A is open there and its current practically nil.
        if (k > 0) {
          EXPECT_GE(std::abs(r.IA), report::kMinCurrent);
        }
        for (const auto& u : {r.UA, r.UB, r.UC}) {
          EXPECT_GE(std::abs(u), report::kMinVoltage);
          EXPECT_LE(std::abs(u), report::kMaxVoltage);
        }
      }
    }
    EXPECT_EQ(distinct.size(), rows.size()) << seed;
    // Equality also rules out a Z1 that is absent, L alone or C alone.
    EXPECT_EQ(kinds, (std::set<std::string>{"R", "RL", "RC", "RLC"})) << seed;
    // With the next check, 11 to 49 of the 60 rows must lack Z2.
    EXPECT_GT(absent, 10) << seed;
    EXPECT_LT(absent, 50) << seed;
    EXPECT_EQ(report::ClassFileText(report::MakeVariants(60, seed)), report::ClassFileText(rows));
  }
  EXPECT_NE(report::ClassFileText(report::MakeVariants(30, 1)),
            report::ClassFileText(report::MakeVariants(30, 2)));
}

// The generator is fixed, not the standard library's: this class is the
// same on every platform.
TEST(MakeVariants, TheSameClassEverywhere) {
  const auto rows = report::MakeVariants(2, 7);
  EXPECT_EQ(report::ClassFileText(rows),
            "variant,student,group,emf,line_R,line_X,neutral_R,neutral_X,z1_R,z1_Xc,z1_XL,z1_Rint,"
            "z2_R,z2_Xc,z2_XL,z2_Rint\r\n"
            "В01,,,127,0.5,4.7,0.4,2.5,46,0,0,0,46,0,0,0\r\n"
            "В02,,,200,3.4,1.7,4.1,4.5,51,0,45,4.2,0,0,0,0\r\n");
}

}  // namespace
