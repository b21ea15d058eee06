// A whole class at once: one circuit per row of a CSV file, a folder of
// tables, pictures and a report for each, and an index linking them.
#pragma once

#include <string>
#include <vector>

#include "report/cli/options.h"
#include "report/core/circuit.h"

namespace report {

struct Variant {
  int line = 0;
  std::string name;
  std::string student, group;  // whose it is, when the file says
  Circuit circuit;
  std::string error;  // empty for a good row
  std::string warning;  // a value the row may not mean, told but solved
  std::vector<std::string> pictures;  // the picture files written into its folder
};

// The header names the columns: variant, student, group and a column for
// each value (emf, line_R, line_X, ..., z2_Rint; a branch's empty cell is
// 0), or the older packed ones, line, neutral, z1 and z2 with the values
// as the options take them. A UTF-8 byte-order mark is skipped, and ';' is
// taken for the separator when the header has it and no ','; a one-value
// cell of such a file may have a decimal comma. Rows that break a rule
// come back with their error; false with `error` when the file has no
// usable header or more than 1000 variants.
bool ReadVariants(const std::string& text, std::vector<Variant>& variants, std::string& error);

// Every variant of options.batch_file into options.out_dir; the exit
// status (1 when any row failed).
int RunBatch(const Options& options);

}  // namespace report
