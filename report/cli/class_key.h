// The key for a class: one table of every variant's shown values at every
// load factor, for checking the students' reports against, as CSV in both
// styles and as a workbook with a sheet per page.
#pragma once

#include <string>
#include <vector>

#include "report/core/solution.h"
#include "report/core/tables.h"

namespace report {

// A variant of the key: whose it is and what solving it gave.
struct KeyVariant {
  std::string name, student, group;
  Solution solution;
};

// The key's files in the batch's folder, and how index.html names them.
inline constexpr const char* kKeyCsv = "key.csv";
inline constexpr const char* kKeyRuCsv = "key.ru.csv";
inline constexpr const char* kKeyXlsx = "key.xlsx";

// A row per variant and load factor: variant, student, group, β and then,
// page by page, its voltage, angle, current and angle as the screen shows
// them.
std::string KeyCsv(const std::vector<KeyVariant>& variants, CsvStyle style);

// The same in a workbook, a sheet per page with the numbers as numbers in
// the screen's decimals, and a last sheet, kExactSheet, of the values
// unrounded, every angle as computed; written whole or not at all, false
// with `error` naming the file.
inline constexpr const char* kExactSheet = "Точные значения";
bool WriteKeyXlsx(const std::string& path, const std::vector<KeyVariant>& variants,
                  std::string& error);

}  // namespace report
