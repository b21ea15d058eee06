// The curves of the report: the magnitudes against the load factor.
#pragma once

#include <string>
#include <vector>

#include "report/core/solution.h"

namespace report {

// Magnitudes against beta: the load voltages and UnN, or the currents and IN.
std::string VoltageCurves(const std::vector<PhasorRow>& rows);
std::string CurrentCurves(const std::vector<PhasorRow>& rows);

}  // namespace report
