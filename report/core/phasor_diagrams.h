// The vector diagrams of one load factor, to scale.
#pragma once

#include <string>

#include "report/core/solution.h"

namespace report {

// The topographic diagram: the EMFs from N to the source terminals A, B,
// C, UnN from N to n, the load voltages from n to the load terminals a,
// b, c and the line drops from a, b, c to A, B, C.
std::string VoltageDiagram(const PhasorRow& row);
// The radial diagram: the three currents and IN, with IN also built tip to
// tail as the sum.
std::string CurrentDiagram(const PhasorRow& row);

}  // namespace report
