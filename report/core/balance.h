// The power balance of one load factor: what the sources give, Σ E·I*,
// against what the loads and the wires take, Σ |I|²·Z, from the same
// phasors as the tables.
#pragma once

#include <array>
#include <string>

#include "report/core/solution.h"

namespace report {

struct PowerBalance {
  double sources_P = 0, sources_Q = 0;  // W, var
  double loads_P = 0, loads_Q = 0;  // loads, line wires and neutral wire
  // |S_sources − S_loads| / |S_sources|
  double relative_difference = 0;
};

// How closely the balance closes in single precision: the bound a test
// holds 300 random circuits (3600 rows) to; the worst of them came to
// 6.9e-7. The closing notes of the report and the working say so.
inline constexpr double kBalanceLimit = 2e-6;
inline constexpr const char* kBalanceClosing =
    "в одинарной точности баланс сходится до 2·10^−6: так проверены 300 случайных цепей "
    "(3600 строк), наибольшая разность 6.9·10^−7";

// Load factor k (1..12) of `s`.
PowerBalance BalanceOf(const Solution& s, int k);

// The balance's title, column heads and row k's cells, as the text page
// and the HTML report show them.
inline constexpr const char* kBalanceTitle = "Баланс мощностей";
std::array<std::string, 6> BalanceHeads();
std::array<std::string, 6> BalanceRow(const Solution& s, int k);
// The balance for all twelve load factors as a text page, as the tables'
// pages are set.
std::string BalanceText(const Solution& s);
// The CSV columns appended to the tables' rows: the header's names and row
// k's values, each with its separator in front.
std::string BalanceCsvHeader(bool ru, char separator);
std::string BalanceCsvFields(const Solution& s, int k, bool ru, char separator);
// Row k's balance as a JSON member: ", \"power_balance\": {...}".
std::string BalanceJsonMember(const Solution& s, int k);

}  // namespace report
