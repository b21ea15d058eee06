#include "report/cli/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/exit_status.h"
#include "base/text_escape.h"
#include "report/cli/circuit_input.h"
#include "report/cli/csv_records.h"
#include "report/cli/output_files.h"
#include "report/cli/report_run.h"
#include "report/core/html_report.h"
#include "report/core/number_text.h"
#include "report/core/pictures.h"
#include "report/core/solution.h"
#include "report/core/tables.h"
#include "report/draw/svg.h"

namespace report {
namespace {

// Far more than a class; 1000 variants are some 12,000 files.
constexpr size_t kMostVariants = 1000;

enum Column { kVariant, kEmf, kLine, kNeutral, kZ1, kZ2, kColumnCount };
constexpr const char* kColumnNames[kColumnCount] = {"variant", "emf", "line",
                                                    "neutral", "z1",  "z2"};

bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const size_t len = static_cast<unsigned char>(s[i]) < 0x80
                           ? 1
                           : platform::Utf8Length(std::string_view(s).substr(i));
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// A folder name that stays inside --out and lets index.html stand.
std::string CheckVariantName(const std::string& name) {
  if (name.empty()) return "variant: empty; every row needs a name for its folder";
  if (name.size() > 100) return "variant: longer than 100 bytes";
  if (name[0] == '.') return "variant: '" + name + "' begins with '.'";
  if (name == "index.html") return "variant: 'index.html' is the summary's own name";
  for (const unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) {
      return "variant: '" + name + "' holds a character a folder name cannot have";
    }
  }
  // A spreadsheet may save in a code page; such names would be garbled
  // folders and pages.
  if (!IsUtf8(name)) return "variant: not UTF-8; save the file as CSV UTF-8";
  // C1 controls are UTF-8 too, and some terminals obey them.
  if (platform::EscapeForTerminal(name) != name) {
    return "variant: '" + name + "' holds a character a folder name cannot have";
  }
  return "";
}

// Text of the class file on the index page: refused names and the
// messages that quote them may hold anything, and the page is read with
// cat as well as in a browser.
std::string Shown(const std::string& text) { return Escape(platform::EscapeForTerminal(text)); }

std::string PercentEncode(const std::string& name) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The values of one row of the entry forms, "1,0.5".
template <typename Values>
void AppendList(std::string& out, const Values& values) {
  bool first = true;
  for (const float v : values) {
    if (!first) out += ',';
    out += FloatText(v);
    first = false;
  }
}

std::string CircuitSummary(const Circuit& c) {
  std::string s = "E ";
  s += FloatText(c.emf);
  s += "; line ";
  AppendList(s, c.line);
  s += "; neutral ";
  AppendList(s, c.neutral);
  s += "; z1 ";
  AppendList(s, c.z1);
  s += "; z2 ";
  AppendList(s, c.z2);
  return s;
}

// The files of one variant; false, with `error` naming the file, on the
// first that cannot be written.
bool WriteVariant(const Options& options, const Variant& v, std::string& error) {
  const std::string dir = InFolder(options.out_dir, v.name);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Its files would land wherever it points, outside --out.
    error = dir + ": a symbolic link; a variant is written only into a folder of its own";
    return false;
  }
  if (!MakeDirectories(dir, error)) return false;
  const Solution s = Solve(v.circuit);
  const std::pair<const char*, std::string> tables[] = {
      {"tables.txt", TextTables(s)},
      {"tables.csv", CsvTable(s, options.csv_style)},
      {"tables.json", JsonReport(v.circuit, s)},
  };
  for (const auto& [name, text] : tables) {
    if (!WriteFileAtomic(InFolder(dir, name), text, error)) return false;
  }
  // Built once for both the picture files and the report.
  const std::vector<NamedSvg> pictures = Pictures(s, options.beta_rows);
  if (!WritePlots(dir, pictures, options.image_format, options.dpi, false, error)) return false;
  return WriteFileAtomic(InFolder(dir, "report.html"),
                         HtmlReport(v.circuit, s, options.beta_rows, "Вариант " + v.name, pictures),
                         error);
}

// One variant's row of the index: its circuit and links to its files, or
// why it has none.
std::string IndexRow(const Variant& v) {
  std::string h = "<tr><td>";
  h += Shown(v.name);
  h += "</td><td>";
  h += std::to_string(v.line);
  h += "</td>";
  if (!v.error.empty()) {
    h += "<td class=\"error\" colspan=\"2\">";
    h += Shown(v.error);
    return h + "</td></tr>\n";
  }
  h += "<td>";
  h += Escape(CircuitSummary(v.circuit));
  h += "</td><td>";
  const std::string folder = PercentEncode(v.name);
  const std::pair<const char*, const char*> links[] = {{"report.html", "отчёт"},
                                                       {"tables.txt", "txt"},
                                                       {"tables.csv", "csv"},
                                                       {"tables.json", "json"}};
  for (size_t i = 0; i < std::size(links); ++i) {
    if (i > 0) h += " · ";
    h += "<a href=\"";
    h += folder;
    h += '/';
    h += links[i].first;
    h += "\">";
    h += links[i].second;
    h += "</a>";
  }
  return h + "</td></tr>\n";
}

std::string IndexPage(const Options& options, const std::vector<Variant>& variants) {
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta "
      "charset=\"utf-8\">\n<title>Варианты</title>\n"
      "<style>html { font-family: \"DejaVu Sans\", Arial, sans-serif; font-size: 10pt; }\n"
      "table { border-collapse: collapse; } th, td { border: 0.5pt solid #555; padding: 1mm 2.5mm; "
      "text-align: left; }\ntd.error { color: #a00; }</style>\n</head>\n<body>\n<h1>Варианты: " +
      Shown(options.batch_file) +
      "</h1>\n<table>\n<tr><th>Вариант</th><th>Строка</th><th>Схема</th><th>Файлы</th></tr>\n";
  for (const auto& v : variants) h += IndexRow(v);
  return h + "</table>\n</body>\n</html>\n";
}

// ';' when the header has semicolons and no commas, as a spreadsheet that
// writes decimal commas saves it.
char GuessSeparator(const std::string& text) {
  const std::string first_line = text.substr(0, text.find('\n'));
  return first_line.find(';') != std::string::npos && first_line.find(',') == std::string::npos
             ? ';'
             : ',';
}

// The field each column stands in, -1 for a column left out.
using ColumnPlaces = std::array<int, kColumnCount>;

bool ReadHeader(const std::vector<std::string>& header, ColumnPlaces& where, std::string& error) {
  where.fill(-1);
  for (size_t f = 0; f < header.size(); ++f) {
    int found = -1;
    for (int c = 0; c < kColumnCount; ++c) found = header[f] == kColumnNames[c] ? c : found;
    if (found < 0) {
      error = "line 1: unknown column '" + header[f] +
              "'; the columns are variant, emf, line, neutral, z1, z2";
      return false;
    }
    if (where[static_cast<size_t>(found)] >= 0) {
      error = "line 1: column '" + header[f] + "' is named twice";
      return false;
    }
    where[static_cast<size_t>(found)] = static_cast<int>(f);
  }
  for (const int c : {kVariant, kEmf, kLine, kNeutral}) {
    if (where[static_cast<size_t>(c)] < 0) {
      error = std::string("line 1: the column '") + kColumnNames[c] + "' is missing";
      return false;
    }
  }
  return true;
}

// The circuit of a row with as many fields as the header; `e` tells the
// first value that cannot be taken.
void ReadCircuit(const CsvRecord& rec, const ColumnPlaces& where, Circuit& circuit, ParseError& e) {
  auto cell = [&](int c) {
    const int f = where[static_cast<size_t>(c)];
    return f < 0 ? std::string() : rec.fields[static_cast<size_t>(f)];
  };
  std::array<float, 1> emf{};
  const std::string z1 = cell(kZ1), z2 = cell(kZ2);
  const bool ok = ReadList("emf", kEmfNames, cell(kEmf), emf, e) &&
                  ReadList("line", kWireNames, cell(kLine), circuit.line, e) &&
                  ReadList("neutral", kWireNames, cell(kNeutral), circuit.neutral, e) &&
                  (z1.empty() || ReadList("z1", kBranchNames, z1, circuit.z1, e)) &&
                  (z2.empty() || ReadList("z2", kBranchNames, z2, circuit.z2, e));
  circuit.emf = emf[0];
  if (ok) CheckCircuit(circuit, FieldNames::Columns, e);
}

// One variant from its row, with what is wrong with the row, if anything,
// as its error; `first_line_of` keeps the names taken so far.
Variant ReadRow(const CsvRecord& rec, size_t header_fields, const ColumnPlaces& where,
                std::map<std::string, int>& first_line_of) {
  Variant v;
  v.line = rec.line;
  ParseError e;
  const auto name_field = static_cast<size_t>(where[kVariant]);
  v.name = name_field < rec.fields.size() ? rec.fields[name_field] : "";
  if (!rec.error.empty()) {
    e.message = rec.error;
  } else if (rec.fields.size() != header_fields) {
    e.message = std::to_string(rec.fields.size()) + " fields; the header has " +
                std::to_string(header_fields);
  } else if (const std::string bad = CheckVariantName(v.name); !bad.empty()) {
    e.message = bad;
  } else if (first_line_of.count(v.name)) {
    e.message = "variant: '" + v.name + "' is on line " + std::to_string(first_line_of[v.name]) +
                " already";
  } else {
    ReadCircuit(rec, where, v.circuit, e);
    first_line_of[v.name] = v.line;
  }
  v.error = e.message.empty() ? "" : "line " + std::to_string(v.line) + ": " + e.message;
  return v;
}

}  // namespace

bool ReadVariants(const std::string& raw, std::vector<Variant>& variants, std::string& error) {
  variants.clear();
  const std::string text = raw.rfind("\xEF\xBB\xBF", 0) == 0 ? raw.substr(3) : raw;
  std::vector<CsvRecord> records;
  if (!ReadCsvRecords(text, GuessSeparator(text), kMostVariants + 1, records)) {
    const std::string most = std::to_string(kMostVariants);
    error =
        "more than " + most + " variants; one run does at most " + most + ", so split the class";
    return false;
  }
  if (records.empty()) {
    error = "no header row; it names the columns variant, emf, line, neutral, z1, z2";
    return false;
  }
  if (!records[0].error.empty()) {
    error = "line " + std::to_string(records[0].line) + ": " + records[0].error;
    return false;
  }
  ColumnPlaces where;
  if (!ReadHeader(records[0].fields, where, error)) return false;
  std::map<std::string, int> first_line_of;
  for (size_t r = 1; r < records.size(); ++r) {
    variants.push_back(ReadRow(records[r], records[0].fields.size(), where, first_line_of));
  }
  return true;
}

int RunBatch(const Options& options) {
  std::string text, error;
  std::vector<Variant> variants;
  if (!ReadWholeFile(options.batch_file, text, error)) {
    Complain(error);
    return base::kExitUsage;
  }
  if (!ReadVariants(text, variants, error)) {
    Complain(options.batch_file + ": " + error);
    return base::kExitUsage;
  }
  if (!MakeDirectories(options.out_dir, error)) {
    Complain(error);
    return base::kExitFailure;
  }
  const bool progress = ::isatty(STDERR_FILENO) == 1;
  int failed = 0;
  const size_t total = variants.size();
  for (size_t i = 0; i < total; ++i) {
    Variant& v = variants[i];
    if (!v.error.empty()) {
      Complain(options.batch_file + ": " + v.error);
    } else if (!WriteVariant(options, v, error)) {
      Complain(error);
      v.error = error;
    }
    failed += !v.error.empty();
    if (progress) {
      PrintLine(std::to_string(i + 1) + "/" + std::to_string(total) + " " + v.name +
                (v.error.empty() ? "" : ": failed"));
    }
  }
  if (!WriteFileAtomic(InFolder(options.out_dir, "index.html"), IndexPage(options, variants),
                       error)) {
    Complain(error);
    return base::kExitFailure;
  }
  return failed > 0 ? base::kExitFailure : base::kExitOk;
}

}  // namespace report
