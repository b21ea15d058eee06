// A class's variants made up: distinct circuits a student can type into
// the forms, each solvable, with currents and voltages of sensible size
// and a spread of load kinds, the same from the same seed everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/cli/class_file.h"
#include "report/cli/options.h"

namespace report {

// The limits of --make-variants N.
inline constexpr int kMaxVariants = 500;

// What a made variant's phases keep to at every load factor but the open
// phase A's first: amperes and volts.
inline constexpr double kMinCurrent = 0.05, kMaxCurrent = 200;
inline constexpr double kMinVoltage = 1, kMaxVoltage = 1000;

// N variants named В01, В02, ... from `seed`.
std::vector<ClassRow> MakeVariants(int count, uint64_t seed);

// --make-variants: the class file to --out or standard output. The exit
// status.
int RunMakeVariants(const Options& options);

}  // namespace report
