// What the web edition offers beside its screen: the results tables, the
// curves and vector diagrams as SVG and the printable HTML report, made by
// the report's own code for the circuit whose results the program computed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/circuit_data.h"
#include "report/core/circuit.h"

namespace shell {

struct Download {
  std::string name;
  std::string mime;
  std::string bytes;
};

// The name of the printable report among the downloads.
inline constexpr const char* kReportFile = "threephase-report.html";

// The files threephase-report writes for `circuit`: the tables of
// --format text, csv (in both its styles) and json, the pictures of
// --plots with --beta all (the circuit drawn among them), and last the file of --report. The
// program's own state is left as it was: the report solves on data of its own.
std::vector<Download> ReportDownloads(const report::Circuit& circuit);

// What the page shows of the working beside the screen, made by the
// report's own code for the same circuit: the steps of each load factor
// as "working-beta-B.html" fragments with MathML, and "working.css", the
// style they are laid out by. The circuit drawn is circuit.svg among the
// downloads.
std::vector<Download> WorkingParts(const report::Circuit& circuit);

// Notices when the results module has filled the result tables anew. Only
// the results module writes them, and only from the inputs it has, so the
// inputs at that moment are the circuit of those results.
class ResultsWatch {
 public:
  // The circuit of results computed since the last look, if any.
  std::optional<report::Circuit> computed();

  // The circuit of the last computed results while the inputs are still
  // that circuit, so that files made for it match what the forms hold;
  // nothing once a form has changed them (until they are that circuit
  // again, or new results are computed).
  std::optional<report::Circuit> current();

 private:
  model::ResultTable u_{}, i_{};
  std::optional<report::Circuit> last_;
};

// Bits, not values, as the tables are compared.
bool SameCircuit(const std::optional<report::Circuit>& a, const std::optional<report::Circuit>& b);

}  // namespace shell
