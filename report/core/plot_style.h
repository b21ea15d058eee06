// What the curves and the vector diagrams share: the lines that tell the
// phases apart, the data attributes that tests read back, and the words
// that name a load factor and a circuit.
#pragma once

#include <string>

#include "report/draw/svg.h"

namespace report {

struct Style {
  std::string colour;
  double width;
  std::string dash;
  char marker;  // on the curves: o circle, s square, t triangle, d diamond
  Stroke stroke() const { return {colour, width, dash}; }
};

// Phase colours after the usual marking (A yellow, B green, C red, the
// neutral blue), each dark enough to be read as text on white (a contrast
// of at least 4.5:1); a dash pattern and a width of its own keeps every
// kind of line apart in a black-and-white print too.
extern const Style kPhase[4];

// name="v", exact, for data-* attributes, which tests compare with what a
// label says; -0 is written 0, as a label shows it.
std::string DataAttr(const std::string& name, double v);

// "Цепь: ... . " before a picture's description, nothing for no circuit.
std::string Described(const std::string& circuit);

// "1", "0.5", "0" for the first factor: for file names and titles.
std::string BetaName(double beta);

}  // namespace report
