/*
 * Holds the line styles and small text helpers from which the pictures build their strokes,
 * attributes and names.
 */
#include "report/core/plot_style.h"

#include "report/core/number_text.h"

namespace report {

const Style kPhase[4] = {{"#8a6d00", 2.6, "", 'o'},
                         {"#1a7f1a", 2.4, "12 5", 's'},
                         {"#c0171f", 2.6, "2 4", 't'},
                         {"#1f4fbf", 2.4, "12 4 2 4", 'd'}};

std::string DataAttr(const std::string& name, double v) {
  return name + "=\"" + DoubleText(v == 0 ? 0.0 : v) + "\"";
}

std::string Described(const std::string& circuit) {
  return circuit.empty() ? "" : "Цепь: " + circuit + ". ";
}

std::string BetaName(double beta) {
  // The open phase has a tiny positive factor, 1e-10 by the working's note, which must read as 0.
  if (beta < 1e-6) return "0";
  return Num(beta);
}

}  // namespace report
