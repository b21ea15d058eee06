// The tables of threephase-report: text pages as on the screen, CSV and
// JSON.
#pragma once

#include <array>
#include <complex>
#include <string>
#include <vector>

#include "report/plots.h"
#include "report/report_options.h"

namespace report {

// What one run computed: the screen's tables (model::circuit's UResult and
// IResult) plus the phasors and impedances behind them.
struct Solution {
  std::array<float, 13> beta{};
  std::array<std::array<float, 13>, 9> U{}, I{};  // as UResult, IResult
  Phasor Z1, Z2, Zp, ZB;
  std::array<Phasor, 13> ZA{};
  std::vector<PhasorRow> rows;  // rows[k-1] for load factor k
};

// Runs the program's own solver over the twelve load factors.
Solution Solve(const Options& options);

std::string TextTables(const Solution& s);
std::string CsvTable(const Solution& s);
std::string JsonReport(const Options& options, const Solution& s);

// The shortest text that reads back as the same float, C locale.
std::string FloatText(float v);

}  // namespace report
