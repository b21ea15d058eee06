/*
 * Collects the drawn SVGs under their names in one list, solving nothing itself: it reads the rows
 * and circuit of a Solution already made.
 */
#include "report/core/pictures.h"

#include "report/core/curves.h"
#include "report/core/phasor_diagrams.h"
#include "report/core/plot_style.h"
#include "report/core/schematic.h"

namespace report {

std::vector<NamedSvg> Pictures(const Solution& s, const std::vector<int>& beta_rows) {
  std::vector<NamedSvg> pictures;
  pictures.reserve(3 + 2 * beta_rows.size());
  pictures.push_back({"curves-voltages", VoltageCurves(s.rows)});
  pictures.push_back({"curves-currents", CurrentCurves(s.rows)});
  for (const int k : beta_rows) {
    // Load factors count from 1 and the rows from 0: factor 12 is rows[11], and 0 would index
    // outside the vector.
    const PhasorRow& row = s.rows[static_cast<size_t>(k - 1)];
    const std::string beta = BetaName(row.beta);
    pictures.push_back({"vectors-voltages-beta-" + beta, VoltageDiagram(row)});
    pictures.push_back({"vectors-currents-beta-" + beta, CurrentDiagram(row)});
  }
  pictures.push_back({"circuit", CircuitSchematic(s.circuit, s)});
  return pictures;
}

}  // namespace report
