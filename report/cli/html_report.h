// One self-contained, printable HTML file: the circuit, the four tables,
// the curves and the vector diagrams.
#pragma once

#include <string>
#include <vector>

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

// `beta_rows` are the load-factor indices whose diagrams it shows, and
// `pictures` what Pictures(s, beta_rows) built for them; `title` names the
// variant or the run. Pictures are inline SVG, nothing is fetched, and the
// print styles keep every table and picture whole on an A4 page. `whose`
// heads the first page and names the document, as a browser names the PDF
// it prints.
std::string HtmlReport(const Circuit& circuit, const Solution& s, const std::vector<int>& beta_rows,
                       const std::string& title, const std::vector<NamedSvg>& pictures,
                       const Whose& whose = {});

// An SVG document as an element of an HTML page: without its XML
// declaration, and with its ids (and what refers to them) prefixed, so
// that several drawings on one page keep theirs apart.
std::string InlineSvg(const std::string& svg, const std::string& id_prefix);

}  // namespace report
