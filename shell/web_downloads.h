// What the web edition offers for download beside its screen: the results
// tables as CSV and the curves and vector diagrams as SVG, made by the
// report's own code for the circuit whose results the program computed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/circuit_data.h"
#include "report/report_options.h"

namespace shell {

struct Download {
  std::string name;
  std::string mime;
  std::string bytes;
};

// The circuit in the report's terms, an absent branch as all zeros.
report::Options ReportOptionsOf(const model::CircuitData& c);

// The files threephase-report writes for `options` with --format csv and
// --plots with --beta all, and the same names. The program's own state is
// left as it was: the report solves in the program-wide circuit data.
std::vector<Download> ReportDownloads(const report::Options& options);

// Notices when the results module has filled the result tables anew. Only
// the results module writes them, and only from the inputs it has, so the
// inputs at that moment are the circuit of those results.
class ResultsWatch {
 public:
  // The circuit of results computed since the last look, if any.
  std::optional<report::Options> computed();

 private:
  model::ResultTable u_{}, i_{};
};

}  // namespace shell
