/*
 * Solves a class file of circuits and writes a folder per variant, an answer key in three files
 * and an index page. ReadVariants turns rows into Variants through ReadRow, keeping a row's error
 * with the row. RunBatch then clears the output folder, writes the manifest, and solves and writes
 * the good rows one by one, collecting their solutions for the key. The manifest has to come
 * before the variants, so that a run cut short leaves a folder the next one recognises. The index
 * comes last because it shows errors and picture names gathered while writing.
 */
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
#include "report/cli/batch_folder.h"
#include "report/cli/circuit_input.h"
#include "report/cli/class_file.h"
#include "report/cli/class_key.h"
#include "report/cli/csv_records.h"
#include "report/cli/output_files.h"
#include "report/cli/report_run.h"
#include "report/cli/russian_messages.h"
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

// ASCII is settled here and other bytes are left to Utf8Length, which is given the rest of the
// string. A length of 0 means no valid character starts there, and it would also keep `i` from
// moving.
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
  // This also refuses "." and "..", which would lead to --out itself or above it.
  if (name[0] == '.') return "variant: '" + name + "' begins with '.'";
  if (name == "index.html") return "variant: 'index.html' is the summary's own name";
  // The key's files lie beside the variants' folders. Any name with this prefix is refused, so
  // "key.1" fails while "key1" passes.
  if (name.rfind("key.", 0) == 0) return "variant: '" + name + "' is the name of the class's key";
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
    // Reached only by valid UTF-8. The name is refused rather than altered, so the folder is
    // called just what the class file says.
    return "variant: '" + name + "' holds a character a folder name cannot have";
  }
  return "";
}

// Text of the class file on the index page: refused names and the
// messages that quote them may hold anything, and the page is read with
// cat as well as in a browser.
std::string Shown(const std::string& text) { return Escape(platform::EscapeForTerminal(text)); }

// A space becomes %20 and a Cyrillic В, bytes D0 92, becomes %D0%92. A '%' is itself encoded, so a
// name must pass through here once only.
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
  // The flag is needed because `out` already holds text when the list begins, so testing it for
  // empty would put a comma before the first value.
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
  s += "; линия ";
  AppendList(s, c.line);
  s += "; нейтраль ";
  AppendList(s, c.neutral);
  // Both branches take the same path, and an absent one is written as a word rather than as a row
  // of numbers.
  for (int b = 0; b < 2; ++b) {
    const auto& z = b == 0 ? c.z1 : c.z2;
    s += b == 0 ? "; Z1 " : "; Z2 ";
    if (IsAbsent(z)) {
      s += "нет";
    } else {
      AppendList(s, z);
    }
  }
  return s;
}

// The files of one variant; false, with `error` naming the file, on the
// first that cannot be written.
bool WriteVariant(const Options& options, const Solution& s, Variant& v, std::string& error) {
  const std::string dir = InFolder(options.out_dir, v.name);
  struct stat st {};
  // lstat looks at the link itself, where stat would report the folder behind it. When nothing is
  // there yet the call fails and the folder is made below, so this test has to come before
  // MakeDirectories.
  if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Its files would land wherever it points, outside --out.
    error = dir + ": a symbolic link; a variant is written only into a folder of its own";
    return false;
  }
  if (!MakeDirectories(dir, error)) return false;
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
  for (const auto& p : pictures) {
    // Recorded only once WritePlots has succeeded, with the extension of the chosen format, for
    // IndexRow to link.
    v.pictures.push_back(p.name + "." + FileExtension(options.image_format));
  }
  return WriteFileAtomic(InFolder(dir, "report.html"),
                         HtmlReport(v.circuit, s, options.beta_rows, "Вариант " + v.name, pictures,
                                    {v.student, v.group, ""}),
                         error);
}

// A link from the index into a variant's folder.
std::string Link(const std::string& folder, const std::string& file, const std::string& text) {
  // `folder` must come already percent-encoded, while `file` is encoded here; encoding the folder
  // again would turn its %20 into %2520.
  return "<a href=\"" + folder + "/" + PercentEncode(file) + "\">" + Escape(text) + "</a>";
}

// A picture's link text: "U(β)" for the curves, "I, β = 0.5" for a
// diagram, from the names Pictures() gives them.
std::string PictureText(const std::string& file) {
  // Only the last dot is cut, so a name ending in "-beta-0.5.svg" keeps its 0.5.
  const std::string name = file.substr(0, file.rfind('.'));
  const bool voltages = name.find("voltages") != std::string::npos;
  if (name.rfind("curves-", 0) == 0) return voltages ? "U(β)" : "I(β)";
  if (name == "circuit") return "схема";
  const std::string beta = "-beta-";
  const size_t at = name.find(beta);
  // The text after "-beta-" is the value shown. A name without that mark is shown whole, so the
  // link still has a text.
  return std::string(voltages ? "U" : "I") +
         ", β = " + (at == std::string::npos ? name : name.substr(at + beta.size()));
}

// One variant's row of the index: whose it is, its circuit and links to
// its files, or why it has none.
std::string IndexRow(const Variant& v) {
  std::string h = "<tr><td>";
  h += Shown(v.name);
  h += "</td><td>";
  h += Shown(v.student);
  h += "</td><td>";
  h += Shown(v.group);
  h += "</td><td>";
  h += std::to_string(v.line);
  h += "</td>";
  if (!v.error.empty()) {
    // Four cells are already written and the table has six columns, so the message spans the last
    // two. The message goes through InRussian before it is escaped.
    h += "<td class=\"error\" colspan=\"2\">";
    h += Shown(InRussian(v.error));
    return h + "</td></tr>\n";
  }
  h += "<td>";
  h += Escape(CircuitSummary(v.circuit));
  if (!v.warning.empty())
    h += "<br><span class=\"warning\">" + Shown(InRussian(v.warning)) + "</span>";
  h += "</td><td>";
  // Encoded once for all the links of the row, as Link expects.
  const std::string folder = PercentEncode(v.name);
  const std::pair<const char*, const char*> links[] = {{"report.html", "отчёт"},
                                                       {"tables.txt", "txt"},
                                                       {"tables.csv", "csv"},
                                                       {"tables.json", "json"}};
  for (size_t i = 0; i < std::size(links); ++i) {
    if (i > 0) h += " · ";
    h += Link(folder, links[i].first, links[i].second);
  }
  h += "<br>рисунки:";
  for (const auto& picture : v.pictures) h += " " + Link(folder, picture, PictureText(picture));
  return h + "</td></tr>\n";
}

// Call this after the variants have been written: their errors and picture names decide what each
// row shows. The batch file's name goes through Shown, since it too may hold anything.
std::string IndexPage(const Options& options, const std::vector<Variant>& variants) {
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta "
      "charset=\"utf-8\">\n<title>Варианты</title>\n"
      "<style>@page { size: A4; margin: 14mm 15mm 15mm; }\n"
      "html { font-family: \"DejaVu Sans\", Arial, sans-serif; font-size: 10pt; }\n"
      "table { border-collapse: collapse; } th, td { border: 0.5pt solid #555; padding: 1mm 2.5mm; "
      "text-align: left; }\ntr { break-inside: avoid; page-break-inside: avoid; }\n"
      "td.error, .warning { color: #a00; }</style>\n</head>\n<body>\n<h1>Варианты: " +
      Shown(options.batch_file) +
      "</h1>\n<table>\n<tr><th>Вариант</th><th>Студент</th><th>Группа</th><th>Строка</th>"
      "<th>Схема</th><th>Файлы</th></tr>\n";
  for (const auto& v : variants) h += IndexRow(v);
  h += "</table>\n<p>Ключ ко всем вариантам (все значения таблиц при каждом β): ";
  h += "<a href=\"" + std::string(kKeyXlsx) + "\">xlsx</a> · <a href=\"" + kKeyCsv +
       "\">csv</a> · <a href=\"" + kKeyRuCsv + "\">csv для русской таблицы</a></p>\n";
  return h + "</body>\n</html>\n";
}

// ';' when the header has semicolons and no commas, as a spreadsheet that
// writes decimal commas saves it.
char GuessSeparator(const std::string& text) {
  // "variant;emf" gives ';', and a header with both characters or with neither gives ','. Without
  // a newline the whole text is the first line.
  const std::string first_line = text.substr(0, text.find('\n'));
  return first_line.find(';') != std::string::npos && first_line.find(',') == std::string::npos
             ? ';'
             : ',';
}

// One variant from its row, with what is wrong with the row, if anything,
// as its error; `first_line_of` keeps the names taken so far.
Variant ReadRow(const CsvRecord& rec, size_t header_fields, const ClassColumns& columns,
                size_t ordinal, std::map<std::string, int>& first_line_of) {
  Variant v;
  v.line = rec.line;
  ParseError e;
  // Without a variant column the rows are numbered, 01 on.
  const std::string number = std::to_string(ordinal);
  // The ordinal counts the records after the header, refused ones included: the first is "01", the
  // twelfth "12" and the hundredth "100". Correcting a refused row therefore does not renumber the
  // others.
  v.name = columns.variant >= 0 ? ClassField(rec.fields, columns.variant)
                                : std::string(number.size() < 2 ? 1 : 0, '0') + number;
  // Read before the row is checked, so that the index can say whose row was refused. A row with
  // too few fields reaches ClassField too.
  v.student = ClassField(rec.fields, columns.student);
  v.group = ClassField(rec.fields, columns.group);
  // The checks go from the row's shape to its name and then its values, and the first failure is
  // the one reported. ReadClassCircuit is reached only with as many fields as the header has.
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
    ReadClassCircuit(rec.fields, columns, v.circuit, e, v.warning);
    first_line_of[v.name] = v.line;
  }
  const std::string at = "line " + std::to_string(v.line) + ": ";
  v.error = e.message.empty() ? "" : at + e.message;
  if (!v.warning.empty()) v.warning.insert(0, at);
  return v;
}

}  // namespace

bool ReadVariants(const std::string& raw, std::vector<Variant>& variants, std::string& error) {
  variants.clear();
  // Left in place, the byte-order mark would become part of the first column's name.
  const std::string text = raw.rfind("\xEF\xBB\xBF", 0) == 0 ? raw.substr(3) : raw;
  std::vector<CsvRecord> records;
  const char separator = GuessSeparator(text);
  // The header is a record as well, so the limit is one more than the number of variants.
  if (!ReadCsvRecords(text, separator, kMostVariants + 1, records)) {
    const std::string most = std::to_string(kMostVariants);
    error =
        "more than " + most + " variants; one run does at most " + most + ", so split the class";
    return false;
  }
  if (records.empty()) {
    error = "no header row; it names the columns variant, emf, line_R, line_X, ...";
    return false;
  }
  // A record carries its own error. In the header it ends the reading, because no row can be
  // understood without the columns; in a later row ReadRow makes it that row's error.
  if (!records[0].error.empty()) {
    error = "line " + std::to_string(records[0].line) + ": " + records[0].error;
    return false;
  }
  ClassColumns columns;
  if (!ReadClassHeader(records[0].fields, separator, columns, error)) return false;
  std::map<std::string, int> first_line_of;
  for (size_t r = 1; r < records.size(); ++r) {
    // `r` is both the record's index and the ordinal, since the header takes index 0.
    variants.push_back(ReadRow(records[r], records[0].fields.size(), columns, r, first_line_of));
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
  // From here on the results of an earlier batch may be gone, which is why the class file is read
  // and its header checked first.
  if (const int status = PrepareBatchFolder(options.out_dir, error); status != base::kExitOk) {
    Complain(error);
    return status;
  }
  std::vector<std::string> entries = {"index.html", kKeyCsv, kKeyRuCsv, kKeyXlsx};
  for (const auto& v : variants) {
    // Rows already refused get no folder and are not listed. A variant that fails later stays
    // listed, as it may leave part of a folder behind.
    if (v.error.empty()) entries.push_back(v.name);
  }
  if (!WriteBatchManifest(options.out_dir, entries, error)) {
    Complain(error);
    return base::kExitFailure;
  }
  const bool progress = ::isatty(STDERR_FILENO) == 1;
  std::vector<KeyVariant> key;
  int failed = 0;
  const size_t total = variants.size();
  for (size_t i = 0; i < total; ++i) {
    Variant& v = variants[i];
    if (!v.warning.empty()) Complain(options.batch_file + ": warning: " + v.warning);
    if (!v.error.empty()) {
      // `solved` is declared in the condition so that the last branch can move it into the key
      // without solving twice. The key thus holds only variants whose files were all written.
      Complain(options.batch_file + ": " + v.error);
    } else if (KeyVariant solved{v.name, v.student, v.group, Solve(v.circuit)};
               !WriteVariant(options, solved.solution, v, error)) {
      Complain(error);
      // Stored for the index, which then shows the message instead of links.
      v.error = error;
    } else {
      key.push_back(std::move(solved));
    }
    failed += !v.error.empty();
    if (progress) {
      PrintLine(std::to_string(i + 1) + "/" + std::to_string(total) + " " + v.name +
                (v.error.empty() ? "" : ": failed"));
    }
  }
  const std::string out = options.out_dir;
  // A workbook that cannot be had leaves the rest of the class standing.
  std::string xlsx_error;
  // It has an error text of its own because the run goes on after a failure here; the failure
  // still counts in the exit status.
  const bool xlsx = WriteKeyXlsx(InFolder(out, kKeyXlsx), key, xlsx_error);
  if (!xlsx) Complain(xlsx_error);
  // || stops at the first file that cannot be written, so the index is not written after a failed
  // key file.
  if (!WriteFileAtomic(InFolder(out, kKeyCsv), KeyCsv(key, CsvStyle::Rfc4180), error) ||
      !WriteFileAtomic(InFolder(out, kKeyRuCsv), KeyCsv(key, CsvStyle::Ru), error) ||
      !WriteFileAtomic(InFolder(out, "index.html"), IndexPage(options, variants), error)) {
    Complain(error);
    return base::kExitFailure;
  }
  // Refused rows count as failures too, even when everything else was written.
  return failed > 0 || !xlsx ? base::kExitFailure : base::kExitOk;
}

}  // namespace report
