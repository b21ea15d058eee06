// CSV text as records of fields, as a spreadsheet saves it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace report {

// One record of a CSV file and the line it starts on (1 for the first).
struct CsvRecord {
  int line = 0;
  std::vector<std::string> fields;
  // Why it cannot be read: a quote left open, stray text after a closing
  // quote, too many fields. Its fields are then what came before that.
  std::string error;
};

// RFC 4180: quoted fields with "" for a quote, line breaks inside quotes,
// CRLF or LF; `separator` ',' or ';'. Blank lines are no records. A
// record that cannot be read has its error, and the next one is read
// from the line after the one it began on. False, after the first
// `most`, when there are more.
bool ReadCsvRecords(const std::string& text, char separator, size_t most,
                    std::vector<CsvRecord>& records);

}  // namespace report
