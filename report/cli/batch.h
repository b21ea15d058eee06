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
  Circuit circuit;
  std::string error;  // empty for a good row
};

// The header names the columns: variant, emf, line, neutral and,
// optionally, z1 and z2, the values written as the options take them. A
// UTF-8 byte-order mark is skipped and ';' is taken for the separator when
// the header has it and no ','. Rows that break a rule come back with
// their error; false with `error` when the file has no usable header or
// more than 1000 variants.
bool ReadVariants(const std::string& text, std::vector<Variant>& variants, std::string& error);

// Every variant of options.batch_file into options.out_dir; the exit
// status (1 when any row failed).
int RunBatch(const Options& options);

}  // namespace report
