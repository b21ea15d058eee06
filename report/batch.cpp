/*
 * Turns a CSV file of circuits into one folder per variant and an index page. RunBatch hands the
 * file's text to ReadVariants, which splits it with ReadCsvRecords and makes each row after the
 * header a Variant with either a circuit or an error. WriteVariant then solves the circuit and
 * fills its folder. A bad row does not stop the others: its error stays in the Variant, and the
 * index, written last, shows it. An unreadable file, broken quoting, a bad header or an output
 * folder that cannot be made ends the run early.
 */
#include "report/batch.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "report/circuit_input.h"
#include "report/html_report.h"
#include "report/output_files.h"
#include "report/report_output.h"
#include "report/report_run.h"

namespace report {
namespace {

// The order must match kColumnNames, since ReadVariants uses one index for both and for `where`.
// kColumnCount has to stay last.
enum Column { kVariant, kEmf, kLine, kNeutral, kZ1, kZ2, kColumnCount };
constexpr const char* kColumnNames[kColumnCount] = {"variant", "emf", "line", "neutral", "z1", "z2"};

// The lead byte gives the length and the bytes after it must be 10xxxxxx: 0xD0 >> 5 is 6, so 0xD0
// starts a character of two bytes. An empty string passes.
bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Length 0 marks a byte that cannot lead a character. The second test keeps s[i + k] inside
    // the string when the last character is cut short.
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    // Overlong forms and values beyond Unicode.
    const unsigned char d = static_cast<unsigned char>(len > 1 ? s[i + 1] : 0);
    // C0 and C1 could only spell ASCII in two bytes; E0 needs a second byte from A0 and F0 one
    // from 90, or a shorter form exists. F4 90 would be past U+10FFFF, and ED A0 to ED BF are
    // surrogates.
    if ((len == 2 && c < 0xC2) || (len == 3 && c == 0xE0 && d < 0xA0) || (len == 4 && c == 0xF0 && d < 0x90) ||
        (len == 4 && (c > 0xF4 || (c == 0xF4 && d > 0x8F))) || (len == 3 && c == 0xED && d > 0x9F)) {
      return false;
    }
    i += len;
  }
  return true;
}

// A folder name that stays inside --out and lets index.html stand.
std::string CheckVariantName(const std::string& name) {
  if (name.empty()) return "variant: empty; every row needs a name for its folder";
  if (name.size() > 100) return "variant: longer than 100 bytes";
  // This also refuses "." and "..", which would put the files into --out itself or above it.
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
  return "";
}

// A space becomes %20 and a Cyrillic В, bytes D0 92, becomes %D0%92. Quotes, '<' and '&' are
// encoded too, so the result goes into an href without HtmlEscape.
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

std::string CircuitSummary(const Circuit& c) {
  auto list = [](const auto& values) {
    std::string s;
    for (const float v : values) s += (s.empty() ? "" : ",") + FloatText(v);
    return s;
  };
  return "E " + FloatText(c.emf) + "; line " + list(c.line) + "; neutral " + list(c.neutral) + "; z1 " +
         list(c.z1) + "; z2 " + list(c.z2);
}

// The files of one variant; false, with `error` naming the file, on the
// first that cannot be written.
bool WriteVariant(const Options& o, const Variant& v, std::string& error) {
  // RunBatch comes here only for rows without an error, so the name has passed CheckVariantName
  // and is a single path component.
  const std::string dir = InFolder(o.out_dir, v.name);
  if (!MakeDirectories(dir, error)) return false;
  const Solution s = Solve(v.circuit);
  const std::pair<const char*, std::string> tables[] = {
      {"tables.txt", TextTables(s)},
      {"tables.csv", CsvTable(s, o.csv_style)},
      {"tables.json", JsonReport(v.circuit, s)},
  };
  // Files written before a failure stay in the folder.
  for (const auto& [name, text] : tables) {
    if (!WriteFileAtomic(InFolder(dir, name), text, error)) return false;
  }
  if (!WritePlots(dir, s, o.beta_rows, o.image_format, o.dpi, false, error)) return false;
  return WriteFileAtomic(InFolder(dir, "report.html"), HtmlReport(v.circuit, s, o.beta_rows, "Вариант " + v.name), error);
}

std::string IndexPage(const Options& o, const std::vector<Variant>& variants) {
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>Варианты</title>\n"
      "<style>html { font-family: \"DejaVu Sans\", Arial, sans-serif; font-size: 10pt; }\n"
      "table { border-collapse: collapse; } th, td { border: 0.5pt solid #555; padding: 1mm 2.5mm; "
      "text-align: left; }\ntd.error { color: #a00; }</style>\n</head>\n<body>\n<h1>Варианты: " +
      HtmlEscape(o.batch_file) + "</h1>\n<table>\n<tr><th>Вариант</th><th>Строка</th><th>Схема</th><th>Файлы</th></tr>\n";
  for (const auto& v : variants) {
    h += "<tr><td>" + HtmlEscape(v.name) + "</td><td>" + std::to_string(v.line) + "</td>";
    // The message takes the place of both the circuit and the links, hence the two columns.
    if (!v.error.empty()) {
      h += "<td class=\"error\" colspan=\"2\">" + HtmlEscape(v.error) + "</td></tr>\n";
      continue;
    }
    const std::string link = PercentEncode(v.name) + "/";
    h += "<td>" + HtmlEscape(CircuitSummary(v.circuit)) + "</td><td><a href=\"" + link +
         "report.html\">отчёт</a> · <a href=\"" + link + "tables.txt\">txt</a> · <a href=\"" + link +
         "tables.csv\">csv</a> · <a href=\"" + link + "tables.json\">json</a></td></tr>\n";
  }
  return h + "</table>\n</body>\n</html>\n";
}

}  // namespace

// Each turn of the outer loop reads one record and each turn of the `for` one field. Separators
// and line breaks between quotes belong to the field: with ';' the line "a;b";c gives the fields
// a;b and c.
bool ReadCsvRecords(const std::string& text, char separator, std::vector<CsvRecord>& records,
                    std::string& error) {
  records.clear();
  size_t i = 0;
  int line = 1;
  while (i < text.size()) {
    CsvRecord record;
    record.line = line;
    std::string field;
    bool any = false;  // a record with one empty field is a blank line
    for (;;) {
      if (i < text.size() && text[i] == '"') {
        any = true;
        // An unclosed quote runs to the end of the text, so the message names the line where it
        // was opened.
        const int opened = line;
        ++i;
        for (;;) {
          if (i >= text.size()) {
            error = "line " + std::to_string(opened) + ": a quote is opened and not closed";
            return false;
          }
          if (text[i] == '"') {
            // Two quotes inside a quoted field stand for one: "a""b" gives a"b.
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          line += text[i] == '\n';
          field += text[i++];
        }
        if (i < text.size() && text[i] != separator && text[i] != '\r' && text[i] != '\n') {
          error = "line " + std::to_string(line) + ": text after a closing quote";
          return false;
        }
      }
      // Quotes inside an unquoted field are ordinary characters, and so is a carriage return
      // without a newline after it.
      while (i < text.size() && text[i] != separator && text[i] != '\n' &&
             !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
        any = true;
        field += text[i++];
      }
      record.fields.push_back(field);
      field.clear();
      if (i < text.size() && text[i] == separator) {
        // A separator makes the record count even if its fields are empty: ";;" is a row of three
        // empty fields, while an empty line is dropped. After a separator at the end of the text
        // the next turn adds the empty last field.
        any = true;
        ++i;
        continue;
      }
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      ++line;
      break;
    }
    // Dropped lines have still been counted in `line`, so messages about later rows name the right
    // line of the file.
    if (any) records.push_back(std::move(record));
  }
  return true;
}

bool ReadVariants(const std::string& raw, std::vector<Variant>& variants, std::string& error) {
  variants.clear();
  // Left in place, the byte-order mark would become part of the first column's name, which would
  // then match nothing.
  const std::string text = raw.rfind("\xEF\xBB\xBF", 0) == 0 ? raw.substr(3) : raw;
  const std::string first_line = text.substr(0, text.find('\n'));
  // "variant;emf" gives ';'. A header with both characters, or with neither, is read with ','.
  const char separator =
      first_line.find(';') != std::string::npos && first_line.find(',') == std::string::npos ? ';' : ',';
  std::vector<CsvRecord> records;
  if (!ReadCsvRecords(text, separator, records, error)) return false;
  if (records.empty()) {
    error = "no header row; it names the columns variant, emf, line, neutral, z1, z2";
    return false;
  }
  // where[c] is the position of column c in a row, or -1 while the header has not named it.
  std::array<int, kColumnCount> where;
  where.fill(-1);
  const auto& header = records[0].fields;
  for (size_t f = 0; f < header.size(); ++f) {
    int found = -1;
    for (int c = 0; c < kColumnCount; ++c) found = header[f] == kColumnNames[c] ? c : found;
    if (found < 0) {
      error = "line 1: unknown column '" + header[f] + "'; the columns are variant, emf, line, neutral, z1, z2";
      return false;
    }
    if (where[static_cast<size_t>(found)] >= 0) {
      error = "line 1: column '" + header[f] + "' is named twice";
      return false;
    }
    where[static_cast<size_t>(found)] = static_cast<int>(f);
  }
  // z1 and z2 may be left out; their cells then read as empty.
  for (const int c : {kVariant, kEmf, kLine, kNeutral}) {
    if (where[static_cast<size_t>(c)] < 0) {
      error = std::string("line 1: the column '") + kColumnNames[c] + "' is missing";
      return false;
    }
  }
  std::map<std::string, int> first_line_of;
  for (size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& rec = records[r];
    Variant v;
    v.line = rec.line;
    // Call this only once the row is known to have as many fields as the header, because the
    // position is used unchecked.
    auto cell = [&](int c) {
      const int f = where[static_cast<size_t>(c)];
      return f < 0 ? std::string() : rec.fields[static_cast<size_t>(f)];
    };
    ParseError e;
    // The name is taken before the field count is checked, so that a refused row still shows it on
    // the index. A short row may lack the field, hence the bound.
    const size_t name_field = static_cast<size_t>(where[kVariant]);
    v.name = name_field < rec.fields.size() ? rec.fields[name_field] : "";
    if (rec.fields.size() != header.size()) {
      e.message = std::to_string(rec.fields.size()) + " fields; the header has " + std::to_string(header.size());
    } else if (const std::string bad = CheckVariantName(v.name); !bad.empty()) {
      e.message = bad;
    } else if (first_line_of.count(v.name)) {
      e.message = "variant: '" + v.name + "' is on line " + std::to_string(first_line_of[v.name]) + " already";
    } else {
      std::array<float, 1> emf{};
      const std::string z1 = cell(kZ1), z2 = cell(kZ2);
      // && stops at the first list that fails, so `e` describes that one. An empty z1 or z2 leaves
      // the circuit's initial value alone.
      const bool ok = ReadList("emf", kEmfNames, cell(kEmf), emf, e) &&
                      ReadList("line", kWireNames, cell(kLine), v.circuit.line, e) &&
                      ReadList("neutral", kWireNames, cell(kNeutral), v.circuit.neutral, e) &&
                      (z1.empty() || ReadList("z1", kBranchNames, z1, v.circuit.z1, e)) &&
                      (z2.empty() || ReadList("z2", kBranchNames, z2, v.circuit.z2, e));
      v.circuit.emf = emf[0];
      if (ok) CheckCircuit(v.circuit, FieldNames::Columns, e);
      // A row with wrong values takes its name too, so a later row with the same name is reported
      // as a repeat.
      first_line_of[v.name] = v.line;
    }
    v.error = e.message.empty() ? "" : "line " + std::to_string(v.line) + ": " + e.message;
    variants.push_back(std::move(v));
  }
  return true;
}

// Returns 2 when the input cannot be used, 1 when the output folder, the index or at least one
// variant failed, and 0 otherwise.
int RunBatch(const Options& o) {
  std::string text, error;
  std::vector<Variant> variants;
  if (!ReadWholeFile(o.batch_file, text, error)) {
    Complain(error);
    return 2;
  }
  if (!ReadVariants(text, variants, error)) {
    Complain(o.batch_file + ": " + error);
    return 2;
  }
  if (!MakeDirectories(o.out_dir, error)) {
    Complain(error);
    return 1;
  }
  const bool progress = ::isatty(STDERR_FILENO) == 1;
  int failed = 0;
  const size_t total = variants.size();
  for (size_t i = 0; i < total; ++i) {
    Variant& v = variants[i];
    if (!v.error.empty()) {
      Complain(o.batch_file + ": " + v.error);
    } else if (!WriteVariant(o, v, error)) {
      Complain(error);
      // Kept in the variant so that IndexPage shows the failure in place of links to files that
      // may not be there.
      v.error = error;
    }
    failed += !v.error.empty();
    if (progress) {
      PrintLine(std::to_string(i + 1) + "/" + std::to_string(total) + " " + v.name + (v.error.empty() ? "" : ": failed"));
    }
  }
  if (!WriteFileAtomic(InFolder(o.out_dir, "index.html"), IndexPage(o, variants), error)) {
    Complain(error);
    return 1;
  }
  return failed > 0 ? 1 : 0;
}

}  // namespace report
