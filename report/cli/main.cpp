// threephase-report: the tables and diagrams of the assignment for one
// circuit or a class's variants, computed by the interactive program's
// own solver.
#include <string>
#include <vector>

#include "base/exit_status.h"
#include "model/version.h"
#include "report/cli/batch.h"
#include "report/cli/check.h"
#include "report/cli/options.h"
#include "report/cli/output_files.h"
#include "report/cli/report_run.h"
#include "report/cli/variants.h"
#include "report/core/tables.h"

// Options are parsed and checked in full before any work starts, so a refused command line ends
// here with kExitUsage and no output written.
int main(int argc, char** argv) {
  // Comes first, so that the handling is in place before a run creates a file.
  report::RemoveTemporaryFilesOnEndingSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  report::ParseError error;
  const auto options = report::ParseArguments(args, error);
  if (!options) {
    report::Complain(error.message);
    report::PrintLine("Try 'threephase-report --help'.");
    return base::kExitUsage;
  }
  // When --help and --version are both given, the help is what is printed.
  if (options->help)
    return report::WriteStdout(report::UsageText()) ? base::kExitOk : base::kExitFailure;
  if (options->version) {
    return report::WriteStdout("threephase-report " + std::string(model::PROGRAM_VERSION) + "\n" +
                               std::string(model::LICENCE_LINES))
               ? base::kExitOk
               : base::kExitFailure;
  }
  if (options->make_template) {
    return report::WriteStdout(report::CsvTemplate(options->csv_style)) ? base::kExitOk
                                                                        : base::kExitFailure;
  }
  // Asked before --batch, because the two may stand together: --batch then names the class to
  // check against, and testing it first would start a batch run instead.
  if (!options->check_file.empty()) return report::RunCheck(*options);
  if (options->make_variants > 0) return report::RunMakeVariants(*options);
  if (!options->batch_file.empty()) return report::RunBatch(*options);
  return report::RunOne(*options);
}
