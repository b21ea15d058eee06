#include "shell/web_downloads.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "report/html_report.h"
#include "report/report_output.h"

namespace shell {

using model::circuit;

report::Circuit ReportCircuitOf(const model::CircuitData& c) {
  report::Circuit o;
  o.emf = c.SourceEmf;
  o.line = {c.LineR, c.LineX};
  o.neutral = {c.NeutralR, c.NeutralX};
  auto branch = [](float r, float xc, float xl, float rint) {
    if (r == model::ABSENT_BRANCH_R) return std::array<float, 4>{};
    return std::array<float, 4>{r, xc, xl, rint};
  };
  o.z1 = branch(c.Z1R, c.Z1Xc, c.Z1XL, c.Z1Rint);
  o.z2 = branch(c.Z2R, c.Z2Xc, c.Z2XL, c.Z2Rint);
  return o;
}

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
  for (int k = 1; k <= static_cast<int>(s.rows.size()); ++k) all_rows.push_back(k);
  for (auto& [name, svg] : report::Pictures(s, all_rows)) {
    files.push_back({name + ".svg", kSvg, std::move(svg)});
  }
  const auto& rows = report::kReportBetaRows;
  files.push_back({kReportFile, "text/html;charset=utf-8",
                   report::HtmlReport(report_circuit, s, rows, report::kReportTitle,
                                      report::Pictures(s, rows))});
  return files;
}

namespace {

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
  if (!a || !b) return !a && !b;
  return Bits(a->emf) == Bits(b->emf) && SameBits(a->line, b->line) &&
         SameBits(a->neutral, b->neutral) && SameBits(a->z1, b->z1) && SameBits(a->z2, b->z2);
}

std::optional<report::Circuit> ResultsWatch::current() {
  if (auto fresh = computed()) last_ = fresh;
  if (circuit.SourceEntered == 0 || circuit.LoadEntered == 0) return std::nullopt;
  if (!SameCircuit(last_, ReportCircuitOf(circuit))) return std::nullopt;
  return last_;
}

std::optional<report::Circuit> ResultsWatch::computed() {
  if (SameBits(circuit.UResult, u_) && SameBits(circuit.IResult, i_)) return std::nullopt;
  u_ = circuit.UResult;
  i_ = circuit.IResult;
  if (circuit.SourceEntered == 0 || circuit.LoadEntered == 0) return std::nullopt;
  return ReportCircuitOf(circuit);
}

}  // namespace shell
