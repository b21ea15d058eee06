// The columns of a class file: a value to a column (line_R, line_X, ...),
// which no spreadsheet can take for a decimal number, or the older packed
// cells ("line" holding "R,X"), and who each row is for.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "report/core/circuit.h"

namespace report {

// The thirteen values' columns, in the order a class file has them.
inline constexpr std::array<const char*, 13> kValueColumns = {
    "emf",   "line_R",  "line_X", "neutral_R", "neutral_X", "z1_R",   "z1_Xc",
    "z1_XL", "z1_Rint", "z2_R",   "z2_Xc",     "z2_XL",     "z2_Rint"};

// Where each column of a class file's header stands: the field's index,
// -1 for a column left out.
struct ClassColumns {
  char separator = ',';
  int variant = -1, student = -1, group = -1;
  std::array<int, 5> packed{};  // emf, line, neutral, z1, z2 as one cell each
  std::array<int, 13> value{};  // kValueColumns
};

// The header row; false with "line 1: ..." when it cannot be used.
bool ReadClassHeader(const std::vector<std::string>& header, char separator, ClassColumns& columns,
                     std::string& error);

// The circuit of a row with as many fields as the header: `e` tells the
// first value that cannot be taken. `warning` is set for a packed pair
// that a spreadsheet may have taken for a decimal number.
void ReadClassCircuit(const std::vector<std::string>& fields, const ClassColumns& columns,
                      Circuit& circuit, ParseError& e, std::string& warning);

// A row's field for column index `f`, "" for a column left out.
std::string ClassField(const std::vector<std::string>& fields, int f);

// A class file in columns, as --make-variants writes it: the header and
// one row per circuit, ',' and a decimal point.
struct ClassRow {
  std::string variant, student, group;
  Circuit circuit;
};
std::string ClassFileText(const std::vector<ClassRow>& rows);

}  // namespace report
