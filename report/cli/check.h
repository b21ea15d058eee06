// A student's table checked against the circuit's own: each value right,
// wrong (with the right one) or missing, as text and as an HTML page, and
// a folder of a class's submissions on one summary page.
#pragma once

#include <string>
#include <vector>

#include "report/cli/options.h"
#include "report/core/html_report.h"
#include "report/core/solution.h"

namespace report {

enum class Verdict { Right, Wrong, Missing };

// One value of the student's table: row k (1..12) and column c (1..16)
// of --format csv's layout.
struct CheckedValue {
  int k = 0, column = 0;
  std::string typed;  // as the student wrote it, "" when missing
  std::string right;  // as the tables show it
  Verdict verdict = Verdict::Missing;
};

struct CheckResult {
  std::vector<CheckedValue> values;  // row by row, column by column
  int right = 0, wrong = 0, missing = 0;
  bool all_right() const { return wrong == 0 && missing == 0; }
};

// `text` is a table in the layout of --format csv, either style, a header
// row or none; its rows are matched to the load factors by their β, or
// by their place when β is not one of them. A value is right within one
// unit of the last digit the tables show, of their value or of the exact
// one, an angle modulo 360. False with `error` when `text` is no table.
bool CheckSubmission(const std::string& text, const Solution& s, CheckResult& result,
                     std::string& error);

// The verdicts page by page, a line per load factor, and the count.
std::string CheckText(const CheckResult& result);

// The same as a printable page headed by whose it is.
std::string CheckHtml(const CheckResult& result, const std::string& file, const Whose& whose);

// --check: one file against the circuit of the options, --input or
// --batch's --variant, or a folder of VARIANT.csv files against the class
// of --batch. The exit status: 0 all right, 1 a value was not, 2 refused.
int RunCheck(const Options& options);

}  // namespace report
