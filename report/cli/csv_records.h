// CSV text as records of fields, as a spreadsheet saves it.
#pragma once

#include <string>
#include <vector>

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

}  // namespace report
