// The tables of threephase-report: text pages as on the screen, CSV and
// JSON.
#pragma once

#include <array>
#include <complex>
#include <string>
#include <vector>

#include "model/result_pages.h"
#include "report/cli/options.h"
#include "report/core/phasor_diagrams.h"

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
Solution Solve(const Circuit& circuit);

// The screen's four pages: their titles, column heads and, for page p
// (0..3) and load factor k (1..12), the five fields as the screen shows
// them.
inline constexpr int kPageCount = static_cast<int>(model::RESULT_PAGES.size());
std::string PageTitle(int page);
std::array<std::string, 5> PageHeads(int page);
std::array<std::string, 5> PageRow(const Solution& s, int page, int k);

std::string TextTables(const Solution& s);

// A picture and the name its file and its place in the report take.
struct NamedSvg {
  std::string name;  // "curves-voltages", "vectors-currents-beta-0.5", ...
  std::string svg;
};
// The curves, then for each of `beta_rows` (load-factor indices 1..12) its
// voltage and current diagrams: every picture the report's outputs show,
// in their order.
std::vector<NamedSvg> Pictures(const Solution& s, const std::vector<int>& beta_rows);
// RFC 4180 (',' and a decimal point), or as spreadsheets set up for
// Russian read it: ';', a decimal comma and a UTF-8 byte-order mark.
std::string CsvTable(const Solution& s, CsvStyle style = CsvStyle::Rfc4180);
std::string JsonReport(const Circuit& circuit, const Solution& s);

// The shortest text that reads back as the same double, C locale; -0 is
// "-0".
std::string DoubleText(double v);
// The shortest text that reads back as the same float, C locale.
std::string FloatText(float v);
// The same with a decimal comma for `ru`, as a spreadsheet in Russian reads it.
std::string CsvNumber(float v, bool ru);

}  // namespace report
