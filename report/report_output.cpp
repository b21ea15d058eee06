/*
 * Solves the circuit for the twelve load factors and writes the results as text pages, CSV or
 * JSON. Solve works through the program-wide model::circuit and calc::solver and copies what it
 * needs into a Solution, so two solves must not overlap. The three writers read their results from
 * that Solution alone and can run in any order afterwards. Its tables are indexed from 1 by
 * quantity and by load factor, with index 0 unused, while its phasor rows start at 0.
 */
#include "report/report_output.h"

#include <charconv>
#include <cmath>

#include "calc/circuit_solver.h"
#include "model/circuit_rules.h"
#include "model/format_mask.h"
#include "model/result_pages.h"

namespace report {
namespace {

Phasor P(const calc::Complex& c) { return {c.re, c.im}; }

std::string Json(double v) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(v)) return "null";
  char buf[40];
  // to_chars ignores the locale, so the decimal mark is a point everywhere, and it gives the
  // shortest text that reads back as the same double. That takes at most 24 characters, well
  // within the buffer.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string JsonComplex(Phasor z) {
  return "{\"re\": " + Json(z.real()) + ", \"im\": " + Json(z.imag()) + "}";
}

}  // namespace

std::string FloatText(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The order matters: the constants and the circuit must be in place before PrepareCircuit, and
// that must run before the first load factor is solved.
Solution Solve(const Options& options) {
  model::SetCircuitConstants(model::circuit);
  ApplyToCircuit(options);
  calc::PrepareCircuit();
  Solution s;
  const auto& c = model::circuit;
  const auto& v = calc::solver;
  s.Z1 = P(v.Z1);
  s.Z2 = P(v.Z2);
  s.Zp = P(v.Zp);
  s.ZB = P(v.ZB);
  for (int16_t k = 1; k <= 12; ++k) {
    // Each call works in the same solver object, so ZA and the phasors are copied out before the
    // next factor is solved.
    calc::SolveLoadFactor(k);
    s.beta[k] = c.LoadFactor[k];
    s.ZA[k] = P(v.ZA);
    PhasorRow row;
    row.beta = c.LoadFactor[k];
    row.EA = P(v.EA);
    row.EB = P(v.EB);
    row.EC = P(v.EC);
    row.UnN = P(v.UnN);
    row.UA = P(v.UA);
    row.UB = P(v.UB);
    row.UC = P(v.UC);
    row.IA = P(v.IA);
    row.IB = P(v.IB);
    row.IC = P(v.IC);
    row.IN = P(v.IN);
    row.Zline = {c.LineR, c.LineX};
    s.rows.push_back(row);
  }
  // The result tables are copied after the loop, when all twelve factors have been solved.
  s.U = c.UResult;
  s.I = c.IResult;
  return s;
}

std::string TextTables(const Solution& s) {
  std::string out;
  for (size_t p = 0; p < model::RESULT_PAGES.size(); ++p) {
    const model::ResultPage& page = model::RESULT_PAGES[p];
    // q is the index of a magnitude and q + 1 that of its angle: for q = 1 the columns are UA and
    // its angle, then IA and its angle.
    const int q = page.quantity;
    out += page.heading;
    out += "\n";
    const std::string vname(page.voltage), iname(page.current);
    // Headings over the fields: β in 4 columns, the others in 8 or more.
    auto pad = [](std::string text, size_t width) {
      size_t chars = 0;
      // Counts characters and not bytes by skipping UTF-8 continuation bytes, which have the form
      // 10xxxxxx. "β" is two bytes but one character, so a width of 4 puts three spaces before it;
      // counting bytes would shift the headings.
      for (unsigned char ch : text) chars += (ch & 0xC0) != 0x80;
      if (chars < width) text = std::string(width - chars, ' ') + text;
      return text;
    };
    out += pad("β", 4) + "  " + pad(vname + ", В", 9) + "  " + pad("ψ, °", 9) + "  " +
           pad(iname + ", А", 9) + "  " + pad("ψ, °", 9) + "\n";
    for (int k = 1; k <= 12; ++k) {
      out += model::FormatMask(s.beta[k], model::LOAD_FACTOR_MASK) + "  " +
             pad(model::FormatMask(s.U[q][k], page.voltage_mask), 9) + "  " +
             pad(model::FormatMask(s.U[q + 1][k], model::ANGLE_MASK), 9) + "  " +
             pad(model::FormatMask(s.I[q][k], model::CURRENT_MASK), 9) + "  " +
             pad(model::FormatMask(s.I[q + 1][k], model::ANGLE_MASK), 9) + "\n";
    }
    if (p < 3) out += "\n";
  }
  return out;
}

namespace {
// Quantity q of UResult and IResult, named as the pages name them, with
// the unit.
const char* const kUNames[9] = {"", "UA_V", "UA_deg", "UB_V", "UB_deg", "UC_V", "UC_deg", "UnN_V", "UnN_deg"};
// The empty first entry lets a quantity's number index the names directly: odd numbers are
// magnitudes and even ones angles, so 7 is IN_A and 8 is IN_deg.
const char* const kINames[9] = {"", "IA_A", "IA_deg", "IB_A", "IB_deg", "IC_A", "IC_deg", "IN_A", "IN_deg"};
}  // namespace

std::string CsvTable(const Solution& s) {
  const auto& u_names = kUNames;
  const auto& i_names = kINames;
  std::string out = "beta";
  // The comma goes before the text, so a line must begin with its beta column. Nothing is quoted,
  // as neither the names nor the numbers contain commas.
  auto field = [&out](const std::string& text) {
    out += ',';
    out += text;
  };
  for (int q = 1; q <= 8; ++q) field(u_names[q]);
  for (int q = 1; q <= 8; ++q) field(i_names[q]);
  out += "\r\n";
  for (int k = 1; k <= 12; ++k) {
    out += FloatText(s.beta[k]);
    for (int q = 1; q <= 8; ++q) field(FloatText(s.U[q][k]));
    for (int q = 1; q <= 8; ++q) field(FloatText(s.I[q][k]));
    out += "\r\n";
  }
  return out;
}

std::string JsonReport(const Options& o, const Solution& s) {
  std::string j = "{\n  \"inputs\": {\n";
  j += "    \"emf_V\": " + FloatText(o.emf) + ",\n";
  j += "    \"line_ohm\": {\"R\": " + FloatText(o.line[0]) + ", \"X\": " + FloatText(o.line[1]) + "},\n";
  j += "    \"neutral_ohm\": {\"R\": " + FloatText(o.neutral[0]) + ", \"X\": " + FloatText(o.neutral[1]) + "},\n";
  auto branch = [](const std::array<float, 4>& z) {
    // Accepted values are 0 or positive, so the sum is 0 only when all four are.
    const bool absent = z[0] + z[1] + z[2] + z[3] == 0;
    return "{\"R\": " + FloatText(z[0]) + ", \"Xc\": " + FloatText(z[1]) + ", \"XL\": " + FloatText(z[2]) +
           ", \"Rint\": " + FloatText(z[3]) + ", \"absent\": " + (absent ? "true" : "false") + "}";
  };
  j += "    \"z1_ohm\": " + branch(o.z1) + ",\n";
  j += "    \"z2_ohm\": " + branch(o.z2) + ",\n";
  j += "    \"capacitor_loss_tangent\": " + Json(model::CAP_LOSS_TANGENT) + "\n  },\n";
  j += "  \"impedances_ohm\": {\n";
  j += "    \"Z1\": " + JsonComplex(s.Z1) + ",\n";
  j += "    \"Z2\": " + JsonComplex(s.Z2) + ",\n";
  j += "    \"Zp\": " + JsonComplex(s.Zp) + ",\n";
  j += "    \"ZB\": " + JsonComplex(s.ZB) + "\n  },\n";
  j += "  \"rows\": [\n";
  for (int k = 1; k <= 12; ++k) {
    j += "    {\"beta\": " + FloatText(s.beta[k]) + ", \"ZA_ohm\": " + JsonComplex(s.ZA[k]);
    // The keys are the CSV column names, so renaming one changes both formats.
    for (int q = 1; q <= 8; ++q) j += std::string(", \"") + kUNames[q] + "\": " + FloatText(s.U[q][k]);
    for (int q = 1; q <= 8; ++q) j += std::string(", \"") + kINames[q] + "\": " + FloatText(s.I[q][k]);
    j += "}";
    // JSON allows no comma after the last element.
    j += k < 12 ? ",\n" : "\n";
  }
  j += "  ]\n}\n";
  return j;
}

}  // namespace report
