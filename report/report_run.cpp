/*
 * Carries one circuit from its source to its outputs: the tables go to standard output first, then
 * the picture files, then the HTML report. The first failure ends the run, with status 2 for
 * refused input and 1 for an output that failed, and what was written earlier stays.
 */
#include "report/report_run.h"

#include "report/circuit_input.h"
#include "report/html_report.h"
#include "report/output_files.h"
#include "report/render.h"

namespace report {
bool WritePlots(const std::string& dir, const std::vector<NamedSvg>& pictures, ImageFormat format,
                int dpi, bool list, std::string& error) {
  const std::string ext = std::string(".") + FileExtension(format);
  for (const auto& [name, svg] : pictures) {
    const std::string path = InFolder(dir, name + ext);
    std::string bytes;
    if (!RenderSvg(svg, format, dpi, bytes, error)) {
      // RenderSvg is not given the path, so it is put before the message here.
      error.insert(0, path + ": ");
      return false;
    }
    if (!WriteFileAtomic(path, bytes, error)) return false;
    if (list) PrintLine(path);
  }
  return true;
}

int RunOne(const Options& o) {
  // A local copy, because an input file replaces the circuit while the options stay constant; the
  // solver, the JSON and the report all use this one.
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
  // Built once for both the picture files and the report.
  std::vector<NamedSvg> pictures;
  if (!o.plots_dir.empty() || !o.report_file.empty()) pictures = Pictures(s, o.beta_rows);
  // The && and || stop early, so no picture is tried when the folder cannot be made.
  if (!o.plots_dir.empty() &&
      (!MakeDirectories(o.plots_dir, error) ||
       !WritePlots(o.plots_dir, pictures, o.image_format, o.dpi, true, error))) {
    Complain(error);
    return 1;
  }
  if (!o.report_file.empty()) {
    if (!WriteFileAtomic(o.report_file, HtmlReport(circuit, s, o.beta_rows, kReportTitle, pictures),
                         error)) {
      Complain(error);
      return 1;
    }
  }
  return 0;
}

}  // namespace report
