#include "report/report_run.h"

#include "report/circuit_input.h"
#include "report/html_report.h"
#include "report/output_files.h"
#include "report/plots.h"
#include "report/render.h"

namespace report {
namespace {

using Drawing = std::string (*)(const PhasorRow&);

}  // namespace

bool WritePlots(const std::string& dir, const Solution& s, const std::vector<int>& beta_rows,
                ImageFormat format, int dpi, bool list, std::string& error) {
  if (!MakeDirectories(dir, error)) return false;
  const std::string ext = std::string(".") + FileExtension(format);
  auto write = [&](const std::string& name, const std::string& svg) {
    const std::string path = InFolder(dir, name + ext);
    std::string bytes;
    if (!RenderSvg(svg, format, dpi, bytes, error)) {
      error = path + ": " + error;
      return false;
    }
    if (!WriteFileAtomic(path, bytes, error)) return false;
    if (list) PrintLine(path);
    return true;
  };
  if (!write("curves-voltages", VoltageCurves(s.rows)) ||
      !write("curves-currents", CurrentCurves(s.rows))) {
    return false;
  }
  for (const int k : beta_rows) {
    const PhasorRow& row = s.rows[static_cast<size_t>(k - 1)];
    const std::string beta = BetaName(row.beta);
    const std::pair<const char*, Drawing> diagrams[] = {{"vectors-voltages-beta-", VoltageDiagram},
                                                        {"vectors-currents-beta-", CurrentDiagram}};
    for (const auto& [name, draw] : diagrams) {
      if (!write(name + beta, draw(row))) return false;
    }
  }
  return true;
}

int RunOne(const Options& o) {
  Circuit circuit = o.circuit;
  if (!o.input_file.empty()) {
    ParseError error;
    if (!ReadCircuitFile(o.input_file, circuit, error)) {
      Complain(error.message);
      return 2;
    }
  }
  const Solution s = Solve(circuit);
  std::string tables;
  switch (o.format) {
    case Format::Text:
      tables = TextTables(s);
      break;
    case Format::Csv:
      tables = CsvTable(s, o.csv_style);
      break;
    case Format::Json:
      tables = JsonReport(circuit, s);
      break;
  }
  if (!WriteStdout(tables)) return 1;
  std::string error;
  if (!o.plots_dir.empty() &&
      !WritePlots(o.plots_dir, s, o.beta_rows, o.image_format, o.dpi, true, error)) {
    Complain(error);
    return 1;
  }
  if (!o.report_file.empty()) {
    const std::string title = "Трёхфазная цепь с несимметричной нагрузкой фазы A";
    if (!WriteFileAtomic(o.report_file, HtmlReport(circuit, s, o.beta_rows, title), error)) {
      Complain(error);
      return 1;
    }
  }
  return 0;
}

}  // namespace report
