#include "report/cli/variants.h"

#include <array>
#include <chrono>
#include <cmath>
#include <set>

#include "base/exit_status.h"
#include "base/misuse.h"
#include "report/cli/output_files.h"
#include "report/core/number_text.h"
#include "report/core/solution.h"

namespace report {
namespace {

// splitmix64: a fixed generator, so that a seed makes the same class on
// every platform and with every standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // From `low` to `high`, both in.
  int between(int low, int high) {
    return low + static_cast<int>(next() % static_cast<uint64_t>(high - low + 1));
  }
  // tenths from low/10 to high/10: "2.5", as a cell takes it.
  float tenths(int low, int high) { return static_cast<float>(between(low, high)) / 10; }

 private:
  uint64_t state_;
};

// A branch's make-up: which of R, Xc, XL (with its Rint) it has.
enum Kind { R, RL, RC, RLC, L, C };

std::array<float, 4> Branch(Kind kind, Random& random) {
  const bool r = kind == R || kind == RL || kind == RC || kind == RLC;
  const bool c = kind == RC || kind == RLC || kind == C;
  const bool l = kind == RL || kind == RLC || kind == L;
  std::array<float, 4> z{};
  z[0] = r ? static_cast<float>(random.between(5, 60)) : 0;
  z[1] = c ? static_cast<float>(random.between(5, 60)) : 0;
  z[2] = l ? static_cast<float>(random.between(5, 60)) : 0;
  // A coil's own resistance, on most coils.
  z[3] = l && random.between(0, 3) > 0 ? random.tenths(1, 50) : 0;
  return z;
}

Circuit Draw(int index, Random& random) {
  static const int kEmfs[] = {100, 110, 120, 127, 150, 200, 220, 230, 240};
  Circuit c;
  c.emf = static_cast<float>(kEmfs[random.between(0, std::size(kEmfs) - 1)]);
  c.line = {random.tenths(1, 50), random.tenths(1, 50)};
  c.neutral = {random.tenths(1, 50), random.tenths(1, 50)};
  // Z1 goes round the kinds, so that every one is there; Z2 is absent in
  // every other variant and of any kind else.
  c.z1 = Branch(static_cast<Kind>(index % 4), random);
  if (random.between(0, 1) == 0) c.z2 = Branch(static_cast<Kind>(random.between(0, 5)), random);
  return c;
}

// Every value a cell can hold as it is written: four characters at most.
bool Typeable(const Circuit& c) {
  const float values[] = {c.emf,   c.line[0], c.line[1], c.neutral[0], c.neutral[1],
                          c.z1[0], c.z1[1],   c.z1[2],   c.z1[3],      c.z2[0],
                          c.z2[1], c.z2[2],   c.z2[3]};
  for (const float v : values) {
    if (FloatText(v).size() > 4) return false;
  }
  return true;
}

bool Sensible(const Circuit& c) {
  ParseError e;
  if (!CheckCircuit(c, FieldNames::ValueColumns, e)) return false;
  const Solution s = Solve(c);
  for (size_t k = 0; k < s.rows.size(); ++k) {
    const PhasorRow& row = s.rows[k];
    const Phasor currents[] = {row.IA, row.IB, row.IC};
    const Phasor voltages[] = {row.UA, row.UB, row.UC};
    // Phase A is open at the first load factor: no current there.
    for (size_t p = k == 0 ? 1 : 0; p < 3; ++p) {
      const double i = std::abs(currents[p]);
      if (!(i >= kMinCurrent && i <= kMaxCurrent)) return false;
    }
    for (const Phasor& u : voltages) {
      if (!(std::abs(u) >= kMinVoltage && std::abs(u) <= kMaxVoltage)) return false;
    }
  }
  return true;
}

std::string VariantName(int index, int count) {
  const std::string number = std::to_string(index + 1);
  const size_t width = std::max<size_t>(2, std::to_string(count).size());
  return "В" + std::string(width - number.size(), '0') + number;
}

}  // namespace

std::vector<ClassRow> MakeVariants(int count, uint64_t seed) {
  Random random(seed);
  std::vector<ClassRow> rows;
  std::set<std::string> seen;
  for (int i = 0; i < count; ++i) {
    ClassRow row;
    row.variant = VariantName(i, count);
    // Drawn again until it is typeable, sensible and new: few draws fail,
    // and the draws are millions of millions.
    for (int attempt = 0;; ++attempt) {
      if (attempt == 100000) platform::Misuse("MakeVariants: no new sensible circuit is drawn");
      row.circuit = Draw(i, random);
      const std::string values = ClassFileText({{"", "", "", row.circuit}});
      if (Typeable(row.circuit) && Sensible(row.circuit) && seen.insert(values).second) break;
    }
    rows.push_back(row);
  }
  return rows;
}

int RunMakeVariants(const Options& o) {
  uint64_t seed = o.seed;
  if (!o.seed_given) {
    // A new class each time, and the seed told to make it again.
    seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    PrintLine("threephase-report: --seed " + std::to_string(seed) + " makes this class again");
  }
  const std::string text = ClassFileText(MakeVariants(o.make_variants, seed));
  if (o.out_dir.empty()) return WriteStdout(text) ? base::kExitOk : base::kExitFailure;
  std::string error;
  if (!WriteFileAtomic(o.out_dir, text, error)) {
    Complain(error);
    return base::kExitFailure;
  }
  return base::kExitOk;
}

}  // namespace report
