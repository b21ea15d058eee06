#include "report/core/tables.h"

#include <array>
#include <cmath>
#include <locale>
#include <numbers>
#include <sstream>

#include "model/circuit_data.h"
#include "model/circuit_rules.h"
#include "model/format_mask.h"
#include "model/result_pages.h"
#include "report/core/balance.h"
#include "report/core/number_text.h"

namespace report {
namespace {

// A number as JSON has it; -0 stays "-0", as the solver computed it.
std::string Json(double v) { return std::isfinite(v) ? DoubleText(v) : "null"; }

std::string JsonComplex(Phasor z) {
  return "{\"re\": " + Json(z.real()) + ", \"im\": " + Json(z.imag()) + "}";
}

}  // namespace

std::string PageTitle(int page) {
  return std::string(model::RESULT_PAGES[static_cast<size_t>(page)].heading);
}

std::array<std::string, 5> PageHeads(int page) {
  const model::ResultPage& p = model::RESULT_PAGES[static_cast<size_t>(page)];
  return {"β", std::string(p.voltage) + ", В", "ψ, °", std::string(p.current) + ", А", "ψ, °"};
}

namespace {

// A page's field as the screen writes it: the value and its mask.
struct MaskedValue {
  float value;
  std::string_view mask;
};

// Row k of a page, field by field as PageHeads names them.
std::array<MaskedValue, 5> PageFields(const Solution& s, int page, int k) {
  const model::ResultPage& p = model::RESULT_PAGES[static_cast<size_t>(page)];
  const int q = p.quantity;
  return {{{s.beta[k], model::LOAD_FACTOR_MASK},
           {s.U[q][k], p.voltage_mask},
           {s.U[q + 1][k], model::ANGLE_MASK},
           {s.I[q][k], model::CURRENT_MASK},
           {s.I[q + 1][k], model::ANGLE_MASK}}};
}

std::string Trim(const std::string& text) { return text.substr(text.find_first_not_of(' ')); }

size_t Chars(const std::string& text) {
  size_t n = 0;
  for (unsigned char ch : text) n += (ch & 0xC0) != 0x80;
  return n;
}

}  // namespace

double ExactField(const Solution& s, int page, int k, int field) {
  const PhasorRow& row = s.rows[static_cast<size_t>(k - 1)];
  if (field == 0) return row.beta;
  const Phasor voltages[] = {row.UA, row.UB, row.UC, row.UnN};
  const Phasor currents[] = {row.IA, row.IB, row.IC, row.IN};
  const Phasor z = field <= 2 ? voltages[page] : currents[page];
  // sqrt, not hypot: correctly rounded, and so the same wherever the tables
  // are made; atan2 is not, and the C libraries of the program and of the
  // web edition differ in its last bit: twelve digits are the same in both.
  const double v = field % 2 == 1 ? std::sqrt(z.real() * z.real() + z.imag() * z.imag())
                                  : std::arg(z) * 180 / std::numbers::pi;
  // Streams in the classic locale: the web edition's C++ library has no
  // to_chars or from_chars for a double with a precision.
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(12);
  out << v;
  std::istringstream in(out.str());
  in.imbue(std::locale::classic());
  double rounded = v;
  if (!(in >> rounded)) return v;  // inf or nan, which JSON writes as null
  return rounded;
}

std::array<std::string, 5> PageRow(const Solution& s, int page, int k) {
  std::array<std::string, 5> cells;
  const auto fields = PageFields(s, page, k);
  for (size_t f = 0; f < fields.size(); ++f)
    cells[f] = model::FormatMask(fields[f].value, fields[f].mask);
  return cells;
}

std::string TextTables(const Solution& s) {
  std::string out;
  for (size_t p = 0; p < model::RESULT_PAGES.size(); ++p) {
    const int page = static_cast<int>(p);
    out += model::RESULT_PAGES[p].heading;
    out += "\n";
    // The screen's row from the load factor's column on, its frames left
    // out: each field where the screen has it and with the screen's text,
    // the headings right-aligned over the masks.
    auto offset = [](const model::ValueField& f) {
      return static_cast<size_t>(f.col - model::LOAD_FACTOR_COL);
    };
    const auto& places = model::VALUE_FIELDS;
    const auto heads = PageHeads(page);
    const auto masks = PageFields(s, page, 1);  // every row of a page has the same masks
    std::string heading;
    for (size_t f = 0; f < heads.size(); ++f) {
      const size_t mask_end = (f == 0 ? 0 : offset(places[f - 1])) + masks[f].mask.size();
      heading += std::string(mask_end - Chars(heading) - Chars(heads[f]), ' ') + heads[f];
    }
    out += heading + "\n";
    for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
      const auto fields = PageFields(s, page, k);
      std::string line = model::FormatMask(fields[0].value, fields[0].mask);
      for (size_t f = 0; f < places.size(); ++f) {
        line.resize(offset(places[f]), ' ');
        line += model::FieldText(fields[f + 1].value, fields[f + 1].mask, places[f].width);
      }
      out += line + "\n";
    }
    out += "\n";
  }
  return out + BalanceText(s);
}

namespace {
// Quantity q of UResult and IResult, named as the pages name them, with
// the unit.
const char* const kUNames[9] = {"",     "UA_V",   "UA_deg", "UB_V",   "UB_deg",
                                "UC_V", "UC_deg", "UnN_V",  "UnN_deg"};
const char* const kINames[9] = {"",     "IA_A",   "IA_deg", "IB_A",  "IB_deg",
                                "IC_A", "IC_deg", "IN_A",   "IN_deg"};

// The header row: the column names the pages give the quantities for
// `ru`, plain ASCII ones else; the power balance's after them, unless
// `balance` is false.
std::string CsvHeader(bool ru, char separator, bool balance = true) {
  std::string out;
  for (int q = 0; q < kCsvColumns; ++q) {
    if (q > 0) out += separator;
    out += CsvColumnName(q, ru ? CsvStyle::Ru : CsvStyle::Rfc4180);
  }
  return out + (balance ? BalanceCsvHeader(ru, separator) : "") + "\r\n";
}

}  // namespace

std::string CsvColumnName(int q, CsvStyle style) {
  static const char* const kRuNames[kCsvColumns] = {
      "β",       "UA, В",  "ψ UA, °",  "UB, В", "ψ UB, °", "UC, В",
      "ψ UC, °", "UnN, В", "ψ UnN, °", "IA, А", "ψ IA, °", "IB, А",
      "ψ IB, °", "IC, А",  "ψ IC, °",  "IN, А", "ψ IN, °"};
  if (style == CsvStyle::Ru) return kRuNames[q];
  return q == 0 ? "beta" : q <= 8 ? kUNames[q] : kINames[q - 8];
}

PageField PageFieldOfColumn(int column) {
  if (column == 0) return {0, 0};
  const int q = (column - 1) % 8;  // 0..7: UA, ψ UA, UB, ... ψ UnN
  return {q / 2, (column <= 8 ? 1 : 3) + q % 2};
}

std::string CsvNumber(float v, bool ru) {
  std::string text = FloatText(v);
  if (ru) {
    for (char& c : text) c = c == '.' ? ',' : c;
  }
  return text;
}

std::string CsvTable(const Solution& s, CsvStyle style) {
  const bool ru = style == CsvStyle::Ru;
  const char separator = ru ? ';' : ',';
  std::string out = ru ? "\xEF\xBB\xBF" : "";
  out += CsvHeader(ru, separator);
  for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
    out += CsvNumber(s.beta[k], ru);
    for (int q = 1; q <= 8; ++q) {
      out += separator;
      out += CsvNumber(s.U[q][k], ru);
    }
    for (int q = 1; q <= 8; ++q) {
      out += separator;
      out += CsvNumber(s.I[q][k], ru);
    }
    out += BalanceCsvFields(s, k, ru, separator);
    out += "\r\n";
  }
  return out;
}

namespace {

// A row's values as the screen shows them, and unrounded, under the names
// of the row's own fields.
std::string JsonShownAndExact(const Solution& s, int k) {
  std::string shown = ", \"shown\": {\"beta\": \"" + Trim(PageRow(s, 0, k)[0]) + "\"";
  std::string exact = ", \"exact\": {\"beta\": " + Json(ExactField(s, 0, k, 0));
  for (const bool currents : {false, true}) {
    for (int page = 0; page < kPageCount; ++page) {
      const int q = model::RESULT_PAGES[static_cast<size_t>(page)].quantity;
      const auto cells = PageRow(s, page, k);
      for (int f = 0; f < 2; ++f) {
        const int field = (currents ? 3 : 1) + f;
        const std::string name = (currents ? kINames : kUNames)[q + f];
        shown += ", \"" + name + "\": \"" + Trim(cells[static_cast<size_t>(field)]) + "\"";
        exact += ", \"" + name + "\": " + Json(ExactField(s, page, k, field));
      }
    }
  }
  return shown + "}" + exact + "}";
}

}  // namespace

std::string CsvTemplate(CsvStyle style) {
  const bool ru = style == CsvStyle::Ru;
  const char separator = ru ? ';' : ',';
  std::string out = ru ? "\xEF\xBB\xBF" : "";
  // The balance is the program's own check of its solution and no
  // student's answer; --check passes over its columns where a submission
  // has them.
  out += CsvHeader(ru, separator, false);
  for (const float beta : model::LOAD_FACTORS) {
    out += CsvNumber(beta, ru) + std::string(16, separator) + "\r\n";
  }
  return out;
}

std::string JsonReport(const Circuit& circuit, const Solution& s) {
  std::string j = "{\n  \"inputs\": {\n";
  j += "    \"emf_V\": " + FloatText(circuit.emf) + ",\n";
  j += "    \"line_ohm\": {\"R\": " + FloatText(circuit.line[0]) +
       ", \"X\": " + FloatText(circuit.line[1]) + "},\n";
  j += "    \"neutral_ohm\": {\"R\": " + FloatText(circuit.neutral[0]) +
       ", \"X\": " + FloatText(circuit.neutral[1]) + "},\n";
  auto branch = [](const std::array<float, 4>& z) {
    const bool absent = IsAbsent(z);
    return "{\"R\": " + FloatText(z[0]) + ", \"Xc\": " + FloatText(z[1]) +
           ", \"XL\": " + FloatText(z[2]) + ", \"Rint\": " + FloatText(z[3]) +
           ", \"absent\": " + (absent ? "true" : "false") + "}";
  };
  j += "    \"z1_ohm\": " + branch(circuit.z1) + ",\n";
  j += "    \"z2_ohm\": " + branch(circuit.z2) + ",\n";
  j += "    \"capacitor_loss_tangent\": " + Json(model::CAP_LOSS_TANGENT) + "\n  },\n";
  j += "  \"impedances_ohm\": {\n";
  j += "    \"Z1\": " + JsonComplex(s.Z1) + ",\n";
  j += "    \"Z2\": " + JsonComplex(s.Z2) + ",\n";
  j += "    \"Zp\": " + JsonComplex(s.Zp) + ",\n";
  j += "    \"ZB\": " + JsonComplex(s.ZB) + "\n  },\n";
  j += "  \"rows\": [\n";
  for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
    j += "    {\"beta\": " + FloatText(s.beta[k]) + ", \"ZA_ohm\": " + JsonComplex(s.ZA[k]);
    for (int q = 1; q <= 8; ++q)
      j += std::string(", \"") + kUNames[q] + "\": " + FloatText(s.U[q][k]);
    for (int q = 1; q <= 8; ++q)
      j += std::string(", \"") + kINames[q] + "\": " + FloatText(s.I[q][k]);
    j += BalanceJsonMember(s, k);
    j += JsonShownAndExact(s, k);
    j += "}";
    j += k < model::LOAD_FACTOR_COUNT ? ",\n" : "\n";
  }
  j += "  ]\n}\n";
  return j;
}

}  // namespace report
