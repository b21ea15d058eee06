// The circuit of the variant drawn: three star-connected sources, the
// line wires, the neutral wire and the star load of two parallel branches
// in each phase, every element with its values, the nodes N and n and the
// directions of the currents and of UnN.
#pragma once

#include <string>

#include "report/core/circuit.h"
#include "report/core/solution.h"

namespace report {

// An SVG document; an absent branch is left out.
std::string CircuitSchematic(const Circuit& circuit, const Solution& s);

}  // namespace report
