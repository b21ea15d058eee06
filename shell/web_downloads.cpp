/*
 * Makes the web page's files in memory and keeps track of which circuit the computed results
 * belong to. ResultsWatch compares the global result tables with its own copies; when they change,
 * it takes the inputs of that moment as the results' circuit. The page's main asks current()
 * before each sleep and passes a newly offered circuit to ReportDownloads and WorkingParts, which
 * each solve it afresh.
 */
#include "shell/web_downloads.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "report/core/html_report.h"
#include "report/core/pictures.h"
#include "report/core/plot_style.h"
#include "report/core/solution.h"
#include "report/core/tables.h"
#include "report/core/working.h"

namespace shell {

using model::circuit;

std::vector<Download> ReportDownloads(const report::Circuit& report_circuit) {
  const report::Solution s = report::Solve(report_circuit);
  constexpr const char* kSvg = "image/svg+xml";
  std::vector<Download> files = {
      {"threephase.txt", "text/plain;charset=utf-8", report::TextTables(s)},
      {"threephase.csv", "text/csv", report::CsvTable(s)},
      // As spreadsheets set up for Russian read it.
      {"threephase-ru.csv", "text/csv", report::CsvTable(s, report::CsvStyle::Ru)},
      {"threephase.json", "application/json", report::JsonReport(report_circuit, s)},
  };
  // Every load factor's diagrams, as the report would draw them.
  std::vector<int> all_rows;
  // Load factors are numbered from 1 here, so with twelve rows k runs from 1 to 12, both for
  // Pictures and as the index into s.beta.
  for (int k = 1; k <= static_cast<int>(s.rows.size()); ++k) all_rows.push_back(k);
  // The reference is not const, so that each SVG text can be moved into the list instead of
  // copied.
  for (auto& [name, svg] : report::Pictures(s, all_rows)) {
    files.push_back({name + ".svg", kSvg, std::move(svg)});
  }
  const auto& rows = report::kReportBetaRows;
  files.push_back({kReportFile, "text/html;charset=utf-8",
                   report::HtmlReport(report_circuit, s, rows, report::kReportTitle,
                                      report::Pictures(s, rows))});
  return files;
}

// The parameter hides the global model::circuit named above, so the working is made from the
// circuit passed in and not from what the forms hold now.
std::vector<Download> WorkingParts(const report::Circuit& circuit) {
  const report::Solution s = report::Solve(circuit);
  std::vector<Download> parts = {{"working.css", "text/css", report::WorkingStyle()}};
  for (int k = 1; k <= static_cast<int>(s.rows.size()); ++k) {
    parts.push_back({"working-beta-" + report::BetaName(s.beta[static_cast<size_t>(k)]) + ".html",
                     "text/html", report::WorkingHtml(circuit, s, k)});
  }
  return parts;
}

namespace {

// Comparing bit patterns also tells 0.0 from -0.0, which == would call equal.
uint32_t Bits(float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);  // Emscripten's library has no bit_cast
  return bits;
}

// Bits, not values: a NaN would never equal itself.
bool SameBits(const model::ResultTable& a, const model::ResultTable& b) {
  for (size_t q = 0; q < a.size(); ++q) {
    for (size_t k = 0; k < a[q].size(); ++k) {
      if (Bits(a[q][k]) != Bits(b[q][k])) return false;
    }
  }
  return true;
}

template <size_t N>
bool SameBits(const std::array<float, N>& a, const std::array<float, N>& b) {
  for (size_t k = 0; k < N; ++k) {
    if (Bits(a[k]) != Bits(b[k])) return false;
  }
  return true;
}

}  // namespace

bool SameCircuit(const std::optional<report::Circuit>& a, const std::optional<report::Circuit>& b) {
  // Two absent circuits count as the same and one absent circuit as different, so the page's main
  // does nothing while there is still nothing to offer.
  if (!a || !b) return !a && !b;
  return Bits(a->emf) == Bits(b->emf) && SameBits(a->line, b->line) &&
         SameBits(a->neutral, b->neutral) && SameBits(a->z1, b->z1) && SameBits(a->z2, b->z2);
}

std::optional<report::Circuit> ResultsWatch::current() {
  // Runs before the checks below, so that new tables are noticed on each call. When nothing is
  // new, last_ stays, which lets a circuit typed in again be offered without another computation.
  if (auto fresh = computed()) last_ = fresh;
  if (circuit.SourceEntered == 0 || circuit.LoadEntered == 0) return std::nullopt;
  if (!SameCircuit(last_, report::CircuitOf(circuit))) return std::nullopt;
  return last_;
}

std::optional<report::Circuit> ResultsWatch::computed() {
  if (SameBits(circuit.UResult, u_) && SameBits(circuit.IResult, i_)) return std::nullopt;
  // The copies are updated before the inputs are checked, so a change seen while a form is
  // incomplete is used up and not reported by a later call. Both copies start as zeros, so
  // untouched zero tables do not count as results.
  u_ = circuit.UResult;
  i_ = circuit.IResult;
  if (circuit.SourceEntered == 0 || circuit.LoadEntered == 0) return std::nullopt;
  return report::CircuitOf(circuit);
}

}  // namespace shell
