// One self-contained, printable HTML file: the circuit, the four tables
// and the power balance, the curves, the vector diagrams and the working
// step by step.
#pragma once

#include <string>
#include <vector>

#include "model/circuit_data.h"
#include "report/core/circuit.h"
#include "report/core/pictures.h"
#include "report/core/solution.h"

namespace report {

// Whose report it is, as --student, --group and --variant or the class
// file's columns give it; any may be empty.
struct Whose {
  std::string student, group, variant;
};

// The table of whose it is that heads a page, "" for nobody.
std::string TitleBlock(const Whose& whose);

// `beta_rows` are the load-factor indices whose diagrams and working it
// shows, and
// `pictures` what Pictures(s, beta_rows) built for them; `title` names the
// variant or the run. Pictures are inline SVG, nothing is fetched, and the
// print styles keep every table and picture whole on an A4 page. `whose`
// heads the first page and names the document, as a browser names the PDF
// it prints.
std::string HtmlReport(const Circuit& circuit, const Solution& s, const std::vector<int>& beta_rows,
                       const std::string& title, const std::vector<NamedSvg>& pictures,
                       const Whose& whose = {});

// What --report shows when no --beta is given: the open phase, the
// balanced load and the heaviest one.
inline const std::vector<int> kReportBetaRows = {1, 3, model::LOAD_FACTOR_COUNT};
// The title of the report of one circuit.
inline constexpr const char* kReportTitle = "Трёхфазная цепь с несимметричной нагрузкой фазы A";

// An SVG document as an element of an HTML page: without its XML
// declaration, and with its ids (and what refers to them) prefixed, so
// that several drawings on one page keep theirs apart.
std::string InlineSvg(const std::string& svg, const std::string& id_prefix);

}  // namespace report
