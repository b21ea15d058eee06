// The pictures the report's outputs show, each with its name, in their
// order: the files of --plots, the report's figures and the web edition's
// downloads are all this list.
#pragma once

#include <string>
#include <vector>

#include "report/core/solution.h"

namespace report {

// A picture and the name its file and its place in the report take.
struct NamedSvg {
  std::string name;  // "curves-voltages", "vectors-currents-beta-0.5", ...
  std::string svg;
};
// The curves, then for each of `beta_rows` (load-factor indices 1..12) its
// voltage and current diagrams, and last the circuit drawn ("circuit").
std::vector<NamedSvg> Pictures(const Solution& s, const std::vector<int>& beta_rows);

}  // namespace report
