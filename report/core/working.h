// The solution of one load factor step by step, in the order a student
// writes it: each formula, the numbers put into it and what comes out,
// every value from the solve the tables come from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/core/circuit.h"
#include "report/core/solution.h"

namespace report {

// A piece of a formula both as plain text and as MathML; `level` tells
// whether it needs brackets: 0 a symbol or a positive number, 1 a product
// or a quotient, 2 a negative number, 3 a sum.
struct Math {
  std::string text, ml;
  int level = 0;
};

// The polar form of a value: magnitude and angle in degrees.
struct Polar {
  double magnitude = 0, degrees = 0;
};

struct WorkingStep {
  std::string group;  // the heading of the steps it belongs to
  Math lhs;  // what is found, e.g. Zф
  Math formula;  // empty when there is none
  Math numbers;  // the formula with the numbers put in; empty for none
  std::optional<Phasor> value;
  Polar polar;  // of value; the tables' own numbers for a tabled quantity
  bool tabled = false;
  std::string unit;
  std::string note;
};

// The steps for load factor k (1..12) of the solution `s` of `circuit`.
std::vector<WorkingStep> WorkingSteps(const Circuit& circuit, const Solution& s, int k);

// The lines of a step: the parts joined by " = ", broken where a line
// would be longer than `width` characters.
std::vector<std::vector<Math>> StepLines(const WorkingStep& step, size_t width);

// "Ход решения, β = 1" and the data it starts from.
std::string WorkingTitle(const Solution& s, int k);
std::string WorkingGiven(const Circuit& circuit);

// A value as the working writes it, four significant figures: "10.50 −
// j5.000", "11.61∠−25.46°".
std::string AlgebraicText(Phasor z);
std::string PolarText(Phasor z);

// The steps as text (UTF-8), as --working prints them.
std::string WorkingText(const Circuit& circuit, const Solution& s, int k);
// The steps as an HTML fragment with MathML formulas: a <div
// class="working"> the report and the web page put where they show it.
std::string WorkingHtml(const Circuit& circuit, const Solution& s, int k);
// The style the fragment is laid out by, for screen and print.
const char* WorkingStyle();

}  // namespace report
