// threephase-report: the tables and diagrams of the assignment for one
// circuit, computed by the interactive program's own solver.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "model/version.h"
#include "platform/text_escape.h"
#include "report/plots.h"
#include "report/report_options.h"
#include "report/report_output.h"

namespace {

// The stream is closed before it is tested, so a failure while the last buffered bytes go out
// counts as well. A file that could not be opened also ends up false here, since the failed state
// stays set through the later steps.
bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// Stops at the first failure and returns the exit status for main; pictures written before it stay
// in the folder.
int WritePlots(const report::Options& o, const report::Solution& s) {
  namespace fs = std::filesystem;
  const fs::path dir(o.plots_dir);
  std::error_code ec;
  // The error code is tested and not the return value, which is also false when the folder already
  // exists.
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "threephase-report: cannot create %s: %s\n",
                 platform::EscapeForTerminal(dir.string()).c_str(), ec.message().c_str());
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> files = {
      {"curves-voltages.svg", report::VoltageCurves(s.rows)},
      {"curves-currents.svg", report::CurrentCurves(s.rows)},
  };
  // beta_rows counts load factors from 1 while s.rows counts from 0: factor 3, which is beta = 1,
  // is read from s.rows[2].
  for (int k : o.beta_rows) {
    const auto& row = s.rows[static_cast<size_t>(k - 1)];
    const std::string beta = report::BetaName(row.beta);
    files.emplace_back("vectors-voltages-beta-" + beta + ".svg", report::VoltageDiagram(row));
    files.emplace_back("vectors-currents-beta-" + beta + ".svg", report::CurrentDiagram(row));
  }
  for (const auto& [name, svg] : files) {
    if (!WriteFile(dir / name, svg)) {
      std::fprintf(stderr, "threephase-report: cannot write %s\n",
                   platform::EscapeForTerminal((dir / name).string()).c_str());
      return 1;
    }
    // Progress goes to standard error, so standard output carries nothing but the tables and can
    // be piped.
    std::fprintf(stderr, "%s\n", platform::EscapeForTerminal((dir / name).string()).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  report::ParseError error;
  const auto options = report::ParseArguments(args, error);
  if (!options) {
    // The message quotes the arguments, which may hold anything.
    std::fprintf(stderr, "threephase-report: %s\n", platform::EscapeForTerminal(error.message).c_str());
    std::fprintf(stderr, "Try 'threephase-report --help'.\n");
    return 2;
  }
  if (options->help) {
    std::cout << report::UsageText();
    return 0;
  }
  if (options->version) {
    std::cout << "threephase-report " << model::PROGRAM_VERSION << "\n" << model::LICENCE_LINES;
    return 0;
  }
  const report::Solution s = report::Solve(*options);
  switch (options->format) {
    case report::Format::Text: std::cout << report::TextTables(s); break;
    case report::Format::Csv: std::cout << report::CsvTable(s); break;
    case report::Format::Json: std::cout << report::JsonReport(*options, s); break;
  }
  // The flush forces buffered tables out before the test, so a full disk or similar failure gives
  // status 1, and no plots are tried.
  std::cout.flush();
  if (!std::cout) return 1;
  if (!options->plots_dir.empty()) return WritePlots(*options, s);
  return 0;
}
