/*
 * Turns one set of options into output: the circuit is solved once, and that solution feeds the
 * text for standard output, the picture files and the HTML report, in that order. The first step
 * that fails ends the run, so later outputs are not attempted and earlier ones stay. A circuit
 * file that cannot be read gives the usage status, a failed output the failure status.
 */
#include "report/cli/report_run.h"

#include "base/exit_status.h"
#include "report/cli/circuit_input.h"
#include "report/cli/output_files.h"
#include "report/cli/render.h"
#include "report/core/html_report.h"
#include "report/core/solution.h"
#include "report/core/tables.h"
#include "report/core/working.h"

namespace report {
bool WritePlots(const std::string& dir, const std::vector<NamedSvg>& pictures, ImageFormat format,
                int dpi, bool list, std::string& error) {
  const std::string ext = std::string(".") + FileExtension(format);
  for (const auto& [name, svg] : pictures) {
    const std::string path = InFolder(dir, name + ext);
    std::string bytes;
    // The renderer's error gets the path put in front here. A failure leaves the pictures already
    // written in the folder.
    if (!RenderSvg(svg, format, dpi, bytes, error)) {
      error.insert(0, path + ": ");
      return false;
    }
    if (!WriteFileAtomic(path, bytes, error)) return false;
    if (list) PrintLine(path);
  }
  return true;
}

int RunOne(const Options& options) {
  Circuit circuit = options.circuit;
  if (!options.input_file.empty()) {
    ParseError error;
    if (!ReadCircuitFile(options.input_file, circuit, error)) {
      Complain(error.message);
      return base::kExitUsage;
    }
  }
  const Solution s = Solve(circuit);
  std::string tables;
  switch (options.format) {
    case Format::Text:
      tables = TextTables(s);
      break;
    case Format::Csv:
      tables = CsvTable(s, options.csv_style);
      break;
    case Format::Json:
      tables = JsonReport(circuit, s);
      break;
  }
  // A row number above 0 replaces the tables, whatever their format, with that row's working; 0
  // keeps them.
  if (options.working_row > 0) tables = WorkingText(circuit, s, options.working_row);
  if (!WriteStdout(tables)) return base::kExitFailure;
  std::string error;
  // Built once for both the picture files and the report.
  std::vector<NamedSvg> pictures;
  if (!options.plots_dir.empty() || !options.report_file.empty())
    pictures = Pictures(s, options.beta_rows);
  // The order of the || makes the folder before the first picture goes into it, and skips the
  // pictures if that fails.
  if (!options.plots_dir.empty() &&
      (!MakeDirectories(options.plots_dir, error) ||
       !WritePlots(options.plots_dir, pictures, options.image_format, options.dpi, true, error))) {
    Complain(error);
    return base::kExitFailure;
  }
  if (!options.report_file.empty()) {
    if (!WriteFileAtomic(options.report_file,
                         HtmlReport(circuit, s, options.beta_rows, kReportTitle, pictures,
                                    {options.student, options.group, options.variant}),
                         error)) {
      Complain(error);
      return base::kExitFailure;
    }
  }
  return base::kExitOk;
}

}  // namespace report
