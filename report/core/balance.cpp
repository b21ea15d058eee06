/*
 * Computes the complex power the sources give and the power the impedances take for one load
 * factor, and sets the two side by side as page cells, CSV fields or a JSON member. Each form
 * calls the same calculation afresh from the solution, so nothing is kept between calls. Heads and
 * values are matched by position alone: a change to the order of one needs the same change in the
 * other.
 */
#include "report/core/balance.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "model/circuit_data.h"
#include "report/core/number_text.h"
#include "report/core/tables.h"

namespace report {

PowerBalance BalanceOf(const Solution& s, int k) {
  // k counts from 1 while the rows count from 0; ZA below is indexed by k itself.
  const PhasorRow& r = s.rows[static_cast<size_t>(k - 1)];
  // The solver's ZA and ZB already hold the line wire: Zл + Z_k.
  const std::array<Phasor, 3> e = {r.EA, r.EB, r.EC};
  const std::array<Phasor, 3> i = {r.IA, r.IB, r.IC};
  // Only phase A's impedance changes with the load factor; B and C share ZB.
  const std::array<Phasor, 3> z = {s.ZA[static_cast<size_t>(k)], s.ZB, s.ZB};
  // The neutral wire's share comes first, then the phases are added. A current of 2 A through 3+4j
  // ohm adds 4·(3+4j), that is 12 W and 16 var.
  Phasor sources, loads = std::norm(r.IN) * s.Zn;
  for (size_t p = 0; p < 3; ++p) {
    sources += e[p] * std::conj(i[p]);
    loads += std::norm(i[p]) * z[p];
  }
  PowerBalance b;
  b.sources_P = sources.real();
  b.sources_Q = sources.imag();
  b.loads_P = loads.real();
  b.loads_Q = loads.imag();
  const double size = std::abs(sources);
  // The difference is taken between complex powers, so an error in P or in Q shows. Sources that
  // give no power would mean a division by 0, and count as balanced.
  b.relative_difference = size > 0 ? std::abs(sources - loads) / size : 0;
  return b;
}

namespace {

// Powers as the tables keep their values: the float the solver's
// precision supports, no more.
std::string PowerText(double v) { return FloatText(static_cast<float>(v)); }

std::string Column(const std::string& text, size_t width) {
  size_t chars = 0;
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes: "β" is two bytes but one
  // character, and gets three spaces in a column of 4. Text wider than its column is kept whole.
  for (unsigned char ch : text) chars += (ch & 0xC0) != 0x80;
  return std::string(width > chars ? width - chars : 0, ' ') + text;
}

// Seven significant figures: all that single precision holds.
std::string Power(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", v);
  return buf;
}

std::string Relative(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1e", v);
  return buf;
}

}  // namespace

std::array<std::string, 6> BalanceHeads() {
  return {"β", "Pист, Вт", "Qист, вар", "Pпотр, Вт", "Qпотр, вар", "δS"};
}

std::array<std::string, 6> BalanceRow(const Solution& s, int k) {
  const PowerBalance b = BalanceOf(s, k);
  // β is taken from the first cell of the tables' own row, so that it reads the same in both.
  return {PageRow(s, 0, k)[0], Power(b.sources_P), Power(b.sources_Q),
          Power(b.loads_P),    Power(b.loads_Q),   Relative(b.relative_difference)};
}

std::string BalanceText(const Solution& s) {
  std::string out = std::string(kBalanceTitle) + "\n";
  const std::array<size_t, 6> widths = {4, 14, 14, 14, 14, 10};
  auto line = [&widths](const std::array<std::string, 6>& cells) {
    std::string l;
    for (size_t f = 0; f < cells.size(); ++f) l += Column(cells[f], widths[f]);
    return l + "\n";
  };
  out += line(BalanceHeads());
  for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) out += line(BalanceRow(s, k));
  return out;
}

std::string BalanceCsvHeader(bool ru, char separator) {
  static const char* const kNames[5] = {"P_sources_W", "Q_sources_var", "P_loads_W", "Q_loads_var",
                                        "balance_relative_difference"};
  static const char* const kRuNames[5] = {"Pист, Вт", "Qист, вар", "Pпотр, Вт", "Qпотр, вар",
                                          "δS баланса"};
  std::string out;
  // The separator goes before each name, so the result is appended to a header that does not end
  // in one.
  for (int f = 0; f < 5; ++f) out += separator + std::string(ru ? kRuNames[f] : kNames[f]);
  return out;
}

std::string BalanceCsvFields(const Solution& s, int k, bool ru, char separator) {
  const PowerBalance b = BalanceOf(s, k);
  std::string out;
  for (const double v : {b.sources_P, b.sources_Q, b.loads_P, b.loads_Q, b.relative_difference}) {
    out += separator;
    out += CsvNumber(static_cast<float>(v), ru);
  }
  return out;
}

std::string BalanceJsonMember(const Solution& s, int k) {
  const PowerBalance b = BalanceOf(s, k);
  // The leading comma means that the member must follow another one in an object the caller has
  // opened and will close.
  return ", \"power_balance\": {\"sources_P_W\": " + PowerText(b.sources_P) +
         ", \"sources_Q_var\": " + PowerText(b.sources_Q) +
         ", \"loads_P_W\": " + PowerText(b.loads_P) + ", \"loads_Q_var\": " + PowerText(b.loads_Q) +
         ", \"relative_difference\": " + PowerText(b.relative_difference) + "}";
}

}  // namespace report
