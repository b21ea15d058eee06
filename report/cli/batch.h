// A whole class at once: one circuit per row of a CSV file, a folder of
// tables, pictures and a report for each, and an index linking them.
#pragma once

#include <string>
#include <vector>

#include "report/cli/options.h"

namespace report {

// One record of a CSV file and the line it starts on (1 for the first).
struct CsvRecord {
  int line = 0;
  std::vector<std::string> fields;
};

// RFC 4180: quoted fields with "" for a quote, line breaks inside quotes,
// CRLF or LF; `separator` ',' or ';'. Blank lines are no records. False
// with `error` ("line N: ...") for a quote left open or stray text after
// a closing quote.
bool ReadCsvRecords(const std::string& text, char separator, std::vector<CsvRecord>& records,
                    std::string& error);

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
// their error; false with `error` when the file has no usable header.
bool ReadVariants(const std::string& text, std::vector<Variant>& variants, std::string& error);

// Every variant of options.batch_file into options.out_dir; the exit
// status (1 when any row failed).
int RunBatch(const Options& options);

}  // namespace report
