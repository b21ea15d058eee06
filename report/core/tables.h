// The tables of threephase-report: text pages as on the screen, CSV and
// JSON.
#pragma once

#include <array>
#include <string>

#include "model/result_pages.h"
#include "report/core/circuit.h"
#include "report/core/solution.h"

namespace report {

// RFC 4180 (',' and a decimal point), or as spreadsheets set up for
// Russian read it: ';', a decimal comma and a UTF-8 byte-order mark.
enum class CsvStyle { Rfc4180, Ru };

// The screen's four pages: their titles, column heads and, for page p
// (0..3) and load factor k (1..12), the five fields as the screen shows
// them.
inline constexpr int kPageCount = static_cast<int>(model::RESULT_PAGES.size());
std::string PageTitle(int page);
std::array<std::string, 5> PageHeads(int page);
std::array<std::string, 5> PageRow(const Solution& s, int page, int k);
// The value behind field f of that row, neither rounded to the screen's
// decimals nor an angle set to 0 near the real axis: the load factor, the
// voltage's magnitude and angle (degrees from EA), the current's.
double ExactField(const Solution& s, int page, int k, int field);

std::string TextTables(const Solution& s);
std::string CsvTable(const Solution& s, CsvStyle style = CsvStyle::Rfc4180);
std::string JsonReport(const Circuit& circuit, const Solution& s);
// The name of column c (0 for β, 1..8 the voltages' magnitudes and angles
// UA, ψ UA, ... ψ UnN, 9..16 the currents') as CsvTable's header has it;
// and where the tables show that value: the page and the field of PageRow.
inline constexpr int kCsvColumns = 17;
std::string CsvColumnName(int column, CsvStyle style);
struct PageField {
  int page, field;
};
PageField PageFieldOfColumn(int column);

// CsvTable's header and load factors with every value left empty: the
// sheet a student fills in for --check.
std::string CsvTemplate(CsvStyle style);

// FloatText's number, with a decimal comma for `ru` as a spreadsheet in
// Russian reads it.
std::string CsvNumber(float v, bool ru);

}  // namespace report
