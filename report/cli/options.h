// The command line of threephase-report: the circuit in the terms of the
// two entry forms, and what to write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/cli/render.h"
#include "report/core/circuit.h"
#include "report/core/tables.h"

namespace report {

enum class Format { Text, Csv, Json };

struct Options {
  Circuit circuit;
  std::string input_file;  // the circuit from a JSON file instead
  Format format = Format::Text;
  CsvStyle csv_style = CsvStyle::Rfc4180;
  std::string plots_dir;  // empty: no plots
  ImageFormat image_format = ImageFormat::Svg;
  int dpi = 150;
  std::string report_file;  // empty: no HTML report
  std::vector<int> beta_rows;  // load-factor indices 1..12 for the vector diagrams
  int working_row = 0;  // 1..12: --working prints this load factor's steps instead of the tables
  std::string batch_file;  // one circuit per row
  std::string out_dir;
  std::string student, group, variant;  // whose report it is
  std::string check_file;  // a student's table, or a folder of them, to check
  bool make_template = false;  // the blank table for --check
  int make_variants = 0;  // a class file of this many variants, to --out or standard output
  uint64_t seed = 0;
  bool seed_given = false;
  bool help = false;
  bool version = false;
};

// Reads the option syntax, then checks every value by the rules of the
// entry forms; the first refusal comes back as an error naming the field
// and the rule.
std::optional<Options> ParseArguments(const std::vector<std::string>& args, ParseError& error);

// The load factors of the vector diagrams when --beta is not given.
std::vector<int> DefaultBetaRows(const Options& options);

std::string UsageText();

}  // namespace report
