/*
 * Grades a student's CSV table against a solved circuit and reports the verdicts as text and HTML.
 * RunCheck takes either one file, with its circuit from the options, or a folder, where a file's
 * name picks the variant; both ways end in CheckSubmission. That function places the rows by load
 * factor, judges the cells one by one and fills a CheckResult, which the text and HTML writers
 * then read without judging anything again. They find a value by its position, so the order in
 * which CheckSubmission appends values must stay as it is.
 */
#include "report/cli/check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/exit_status.h"
#include "base/text_escape.h"
#include "model/circuit_rules.h"
#include "model/format_mask.h"
#include "model/result_pages.h"
#include "report/cli/batch.h"
#include "report/cli/circuit_input.h"
#include "report/cli/csv_records.h"
#include "report/cli/output_files.h"
#include "report/cli/russian_messages.h"
#include "report/core/tables.h"
#include "report/draw/svg.h"

namespace report {
namespace {

// Strips spaces and tabs only, so a carriage return or line feed at either end stays. A blank cell
// comes out empty, which is what Judge takes for a missing value.
std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// A student's number: a decimal point or comma, whichever the
// spreadsheet wrote.
std::optional<double> Typed(const std::string& cell) {
  std::string text = Trimmed(cell);
  // A comma is only ever a decimal mark here: "2,12" is read as 2.12, and "1,234" as 1.234, not as
  // a thousand and more.
  for (char& c : text) c = c == ',' ? '.' : c;
  return ParseNumber(text);
}

// The tables' text of a value, and the unit of its last digit.
struct Shown {
  std::string text;
  double value = 0;
  double unit = 1;
};

// The tolerance comes from the printed text, not from the mask: "124.29" has 6 characters with the
// point at index 3, so the unit is 10^-(6-3-1) = 0.01. Text without a point keeps the default unit
// of 1.
Shown ShownValue(const Solution& s, int k, int column) {
  const PageField at = PageFieldOfColumn(column);
  Shown shown;
  shown.text = Trimmed(PageRow(s, at.page, k)[static_cast<size_t>(at.field)]);
  // A value wider than its mask is written in full after a "%".
  const std::string number = shown.text.substr(shown.text[0] == '%' ? 1 : 0);
  shown.value = ParseNumber(number).value_or(0);
  const size_t point = number.find('.');
  if (point != std::string::npos) {
    shown.unit = std::pow(10.0, -static_cast<double>(number.size() - point - 1));
  }
  return shown;
}

// Load factor k as the tables show it: "0.0" for the first.
std::string BetaText(int k) {
  return Trimmed(
      model::FormatMask(model::LOAD_FACTORS[static_cast<size_t>(k - 1)], model::LOAD_FACTOR_MASK));
}

// How far `typed` is from `reference`; angles the short way round.
double Distance(double typed, double reference, bool angle) {
  double d = typed - reference;
  if (angle) {
    // fmod keeps the sign of its first argument, so d can lie anywhere between -360 and 360 and
    // both ends need folding. Typed 359.9 against 0.1 gives 359.8, then -0.2, so the distance is
    // 0.2.
    d = std::fmod(d, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
  }
  return std::fabs(d);
}

Verdict Judge(const std::string& cell, const Shown& shown, double exact, bool angle) {
  // Blank is tested before parsing, since a blank cell is no number either and would otherwise
  // count as wrong instead of missing.
  if (Trimmed(cell).empty()) return Verdict::Missing;
  const auto v = Typed(cell);
  if (!v) return Verdict::Wrong;
  // A hair over one unit, so that 124.30 against 124.29 is not lost to
  // binary fractions.
  const double tolerance = shown.unit * (1 + 1e-9);
  // Either reference is enough, because a student may have rounded differently from the tables.
  // With 124.29 shown and 124.294 exact, 124.303 is 0.013 from the shown value but 0.009 from the
  // exact one, and is right.
  return Distance(*v, shown.value, angle) <= tolerance || Distance(*v, exact, angle) <= tolerance
             ? Verdict::Right
             : Verdict::Wrong;
}

// The load factor a row's β names, or 0.
int RowOfBeta(const std::string& cell) {
  // Zero stands both for text that is no number and for a number near no load factor; it is free
  // for this because k counts from 1. The match is within 0.05, so "0,04" still names a factor of
  // 0.
  const auto v = Typed(cell);
  if (!v) return 0;
  for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
    if (std::fabs(*v - model::LOAD_FACTORS[static_cast<size_t>(k - 1)]) < 0.05) return k;
  }
  return 0;
}

// ';' when the first line has it: the Russian header has commas too
// ("UA, В"), and the other style no ';' anywhere.
char Separator(const std::string& text) {
  // Text with no line feed is searched whole, since substr accepts npos as a length.
  return text.substr(0, text.find('\n')).find(';') != std::string::npos ? ';' : ',';
}

// Missing leaves the switch for the last return, so the function gives a word on every path. There
// is no default, which lets a compiler warn when a Verdict is added.
const char* VerdictWord(Verdict v) {
  switch (v) {
    case Verdict::Right:
      return "верно";
    case Verdict::Wrong:
      return "неверно";
    case Verdict::Missing:
      break;
  }
  return "нет значения";
}

// Values lie 16 to a row, so k = 2 and column = 3 give index 16 + 2 = 18. Nothing checks the
// range: call this only on a result that CheckSubmission filled and returned true for, as a
// refused one has no values.
const CheckedValue& At(const CheckResult& r, int k, int column) {
  return r.values[static_cast<size_t>((k - 1) * (kCsvColumns - 1) + column - 1)];
}

// The columns of page p, as the tables show them: U, its angle, I, its angle.
std::array<int, 4> PageColumns(int page) {
  // Page 0 gives columns 1, 2, 9, 10 and page 3 gives 7, 8, 15, 16: voltages fill the first eight
  // columns, currents the rest. Angles fall on even columns, which CheckSubmission relies on as
  // well.
  return {1 + 2 * page, 2 + 2 * page, 9 + 2 * page, 10 + 2 * page};
}

// Ends without a full stop, because the callers put this text into different sentences and lines.
std::string Totals(const CheckResult& r) {
  return "Верно " + std::to_string(r.right) + " из " + std::to_string(r.values.size()) +
         ", неверно " + std::to_string(r.wrong) + ", нет значения " + std::to_string(r.missing);
}

// A value that is not right, in a few words: "IA, А: 2.21, верно 2.12".
std::string Mistake(const CheckedValue& v) {
  // The result is plain text with the student's own characters in it; SummaryHtml escapes it
  // before use.
  return CsvColumnName(v.column, CsvStyle::Ru) + ": " +
         (v.verdict == Verdict::Missing ? std::string("нет значения") : v.typed) + ", верно " +
         v.right;
}

const char* kCheckStyle = R"(
@page { size: A4; margin: 14mm 15mm 15mm; }
html { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 10pt; }
body { margin: 0 auto; max-width: 180mm; }
h1 { font-size: 15pt; }
table { border-collapse: collapse; margin: 0 0 5mm; break-inside: avoid; page-break-inside: avoid; }
caption { text-align: left; font-weight: bold; padding: 0 0 1.5mm; }
th, td { border: 0.5pt solid #555; padding: 0.5mm 2mm; }
td { text-align: right; font-variant-numeric: tabular-nums; }
th { background: #eee; font-weight: normal; }
table.whose th, table.whose td, td.name { text-align: left; }
.wrong { background: #fdd; } .missing { background: #eee; } .ok { color: #060; }
.bad { color: #a00; }
)";

// Leaves the body open, so each caller has to add the closing tags. The style is written into the
// page, which therefore needs no stylesheet beside it.
std::string PageHead(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         Escape(title) + "</title>\n<style>" + kCheckStyle + "</style>\n</head>\n<body>\n";
}

// The circuit of --check: the options', --input's or the class's variant.
bool CheckedCircuit(const Options& o, Circuit& circuit, Whose& whose, std::string& error) {
  circuit = o.circuit;
  whose = {o.student, o.group, o.variant};
  // --input is looked at first, so when it is given the class file is not read here. Its messages
  // already begin with the file's name.
  if (!o.input_file.empty()) {
    ParseError e;
    if (!ReadCircuitFile(o.input_file, circuit, e)) error = e.message;
    // An empty message means success: ReadCircuitFile fills it on every refusal.
    return e.message.empty();
  }
  if (o.batch_file.empty()) return true;
  std::string text;
  std::vector<Variant> variants;
  if (!ReadWholeFile(o.batch_file, text, error)) return false;
  if (!ReadVariants(text, variants, error)) {
    error = o.batch_file + ": " + error;
    return false;
  }
  for (const auto& v : variants) {
    if (v.name != o.variant) continue;
    // Only the chosen variant's own error refuses the check; a bad row elsewhere in the class does
    // not matter here.
    if (!v.error.empty()) {
      error = o.batch_file + ": " + v.error;
      return false;
    }
    circuit = v.circuit;
    whose = {v.student, v.group, v.name};
    return true;
  }
  error = o.batch_file + ": no variant '" + o.variant + "'";
  return false;
}

// `variant` points into the class's vector, which must outlive the submissions and not grow or
// move meanwhile. It is null when the file's name matches no variant, and then `error` is set.
// `result` has meaning only while `error` is empty.
struct Submission {
  std::string file;
  const Variant* variant = nullptr;
  CheckResult result;
  std::string error;  // the file could not be read or checked
};

// Builds the table in two passes: first a row per file, then a row for each solvable variant that
// no file was matched to.
std::string SummaryHtml(const std::string& class_file, const std::vector<Variant>& variants,
                        const std::vector<Submission>& submissions) {
  std::string h = PageHead("Проверка: " + class_file);
  h += "<h1>Проверка работ: " + Escape(class_file) +
       "</h1>\n<table>\n<tr><th>Вариант</th>"
       "<th>Студент</th><th>Группа</th><th>Файл</th><th>Верно</th><th>Неверно</th>"
       "<th>Нет</th><th>Ошибки</th></tr>\n";
  // The first four arguments are escaped here, but `rest` goes in as markup, so whatever text it
  // holds must be escaped by the caller.
  auto row = [&h](const std::string& name, const std::string& student, const std::string& group,
                  const std::string& file, const std::string& rest) {
    h += "<tr><td class=\"name\">" + Escape(name) + "</td><td class=\"name\">" + Escape(student) +
         "</td><td class=\"name\">" + Escape(group) + "</td><td class=\"name\">" + Escape(file) +
         "</td>" + rest + "</tr>\n";
  };
  for (const auto& sub : submissions) {
    const Variant* v = sub.variant;
    const std::string name = v ? v->name : "";
    if (!sub.error.empty()) {
      // One cell spans the three counts and the mistakes, keeping the row as wide as the header.
      row(name, v ? v->student : "", v ? v->group : "", sub.file,
          "<td class=\"bad name\" colspan=\"4\">" + Escape(sub.error) + "</td>");
      continue;
    }
    std::string mistakes;
    for (const auto& value : sub.result.values) {
      if (value.verdict == Verdict::Right) continue;
      if (!mistakes.empty()) mistakes += "<br>";
      mistakes += "β " + Escape(BetaText(value.k)) + ", " + Escape(Mistake(value));
    }
    const CheckResult& r = sub.result;
    // `v` cannot be null at this point: CheckOne sets an error when it finds no variant, and such
    // rows were dealt with above.
    row(name, v->student, v->group, sub.file,
        "<td>" + std::to_string(r.right) + "</td><td>" + std::to_string(r.wrong) + "</td><td>" +
            std::to_string(r.missing) + "</td><td class=\"name " +
            (r.all_right() ? "ok\">всё верно" : "bad\">" + mistakes) + "</td>");
  }
  for (const auto& v : variants) {
    // Compared by address, so `variants` has to be the same vector CheckOne was given. A file that
    // could not be checked still counts as handed in.
    const bool handed_in = std::any_of(submissions.begin(), submissions.end(),
                                       [&v](const Submission& s) { return s.variant == &v; });
    if (!handed_in && v.error.empty()) {
      row(v.name, v.student, v.group, "", "<td class=\"missing name\" colspan=\"4\">не сдано</td>");
    }
  }
  return h + "</table>\n</body>\n</html>\n";
}

// The submission at `path`, VARIANT.csv, checked against its variant.
Submission CheckOne(const std::string& path, const std::vector<Variant>& variants) {
  namespace fs = std::filesystem;
  Submission sub;
  sub.file = fs::path(path).filename().string();
  // The stem is compared exactly, case included: "7.csv" belongs to variant "7".
  const std::string name = fs::path(path).stem().string();
  for (const auto& v : variants) sub.variant = v.name == name ? &v : sub.variant;
  std::string content, error;
  // The order matters: the variant must exist and be free of errors before its circuit is solved,
  // and the file is read only once there is something to check it against.
  if (sub.variant == nullptr) {
    sub.error = "в классе нет варианта «" + name + "»";
  } else if (!sub.variant->error.empty()) {
    sub.error = "вариант не решён: " + InRussian(sub.variant->error);
  } else if (!ReadWholeFile(path, content, error) ||
             !CheckSubmission(content, Solve(sub.variant->circuit), sub.result, error)) {
    // The summary is the teacher's, in Russian like the rest of it.
    sub.error = InRussian(error);
  }
  return sub;
}

// A class file that cannot be used stops the run, whereas a bad submission only gets an error line
// and the others are still checked. Either a bad file or a wrong or missing value makes the status
// a failure.
int CheckFolder(const Options& o) {
  std::string text, error;
  std::vector<Variant> variants;
  if (!ReadWholeFile(o.batch_file, text, error) || !ReadVariants(text, variants, error)) {
    // ReadWholeFile puts the path in front of its message; the prefix is added only where it is
    // absent, so that it is not printed twice.
    Complain(error.rfind(o.batch_file, 0) == 0 ? error : o.batch_file + ": " + error);
    return base::kExitUsage;
  }
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(o.check_file, ec)) {
    // Subfolders are not entered, and the extension is matched by case, so "7.CSV" is passed over.
    if (e.path().extension() == ".csv" && e.is_regular_file(ec)) files.push_back(e.path().string());
  }
  // Directory order is unspecified; sorting makes the output repeatable. It goes by characters, so
  // "10.csv" comes before "2.csv".
  std::sort(files.begin(), files.end());
  std::vector<Submission> submissions;
  std::string lines;
  bool all_right = true;
  for (const auto& path : files) {
    Submission sub = CheckOne(path, variants);
    all_right = all_right && sub.error.empty() && sub.result.all_right();
    // File names and messages can carry control characters. The line feed is added after escaping,
    // so that it stays a real line break.
    lines += platform::EscapeForTerminal(
                 sub.file + ": " +
                 (sub.error.empty() ? Totals(sub.result) : "не проверен: " + sub.error)) +
             "\n";
    submissions.push_back(std::move(sub));
  }
  if (!WriteStdout(lines)) return base::kExitFailure;
  if (!o.report_file.empty() &&
      !WriteFileAtomic(o.report_file, SummaryHtml(o.batch_file, variants, submissions), error)) {
    Complain(error);
    return base::kExitFailure;
  }
  return all_right ? base::kExitOk : base::kExitFailure;
}

}  // namespace

// The result is cleared first and values are added only after the last refusal, so a false return
// leaves it empty with zero counts.
bool CheckSubmission(const std::string& raw, const Solution& s, CheckResult& result,
                     std::string& error) {
  result = CheckResult{};
  // The UTF-8 byte order mark that spreadsheets may write would otherwise stick to the first cell,
  // and a β there would not parse and its row would be taken for a header.
  const std::string text = raw.rfind("\xEF\xBB\xBF", 0) == 0 ? raw.substr(3) : raw;
  std::vector<CsvRecord> records;
  // A table is a header and a row per load factor; far more is no table.
  constexpr size_t kMostRows = 100;
  if (!ReadCsvRecords(text, Separator(text), kMostRows, records)) {
    error = "more than " + std::to_string(kMostRows) + " rows; the table has one per load factor";
    return false;
  }
  // One malformed row refuses the whole table before any value is judged.
  for (const auto& rec : records) {
    if (!rec.error.empty()) {
      error = "line " + std::to_string(rec.line) + ": " + rec.error;
      return false;
    }
  }
  // A header is a first row whose β is no number.
  if (!records.empty() && !Typed(records[0].fields[0])) records.erase(records.begin());
  if (records.empty()) {
    error = "no rows; the table is laid out as --format csv writes it (--template gives one)";
    return false;
  }
  // Indexed by k itself, with slot 0 unused; null marks a load factor without a row. The pointers
  // lead into `records`, so the header has to be erased before this and the vector left alone
  // afterwards.
  std::array<const CsvRecord*, model::LOAD_FACTOR_COUNT + 1> row_of{};
  std::vector<const CsvRecord*> unplaced;
  for (const auto& rec : records) {
    const int k = RowOfBeta(rec.fields[0]);
    // The first row to name a load factor keeps it.
    if (k > 0 && row_of[static_cast<size_t>(k)] == nullptr) {
      row_of[static_cast<size_t>(k)] = &rec;
    } else {
      unplaced.push_back(&rec);
    }
  }
  // Rows whose β names no load factor take the free places in order.
  size_t next = 0;
  for (int k = 1; k <= model::LOAD_FACTOR_COUNT && next < unplaced.size(); ++k) {
    if (row_of[static_cast<size_t>(k)] == nullptr && RowOfBeta(unplaced[next]->fields[0]) == 0)
      row_of[static_cast<size_t>(k)] = unplaced[next++];
  }
  for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
    const CsvRecord* rec = row_of[static_cast<size_t>(k)];
    // Column 0 is β, which has done its work in placing the row and is not graded.
    for (int c = 1; c < kCsvColumns; ++c) {
      CheckedValue v;
      v.k = k;
      v.column = c;
      const auto f = static_cast<size_t>(c);
      // A row that is absent or too short gives empty text, hence Missing, so every load factor
      // yields its full 16 values. Fields past the last column are ignored.
      v.typed = rec && f < rec->fields.size() ? Trimmed(rec->fields[f]) : "";
      const Shown shown = ShownValue(s, k, c);
      const PageField at = PageFieldOfColumn(c);
      v.right = shown.text;
      v.verdict = Judge(v.typed, shown, ExactField(s, at.page, k, at.field), c % 2 == 0);
      // Each comparison adds 0 or 1, and exactly one of the three holds, so the counts add up to
      // the number of values.
      result.right += v.verdict == Verdict::Right;
      result.wrong += v.verdict == Verdict::Wrong;
      result.missing += v.verdict == Verdict::Missing;
      result.values.push_back(std::move(v));
    }
  }
  return true;
}

// Needs a result from a successful check, since At reads a value for every row and column.
std::string CheckText(const CheckResult& r) {
  std::string out;
  for (int page = 0; page < kPageCount; ++page) {
    out += PageTitle(page) + "\n";
    for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
      out += "  β " + BetaText(k) + ":";
      const char* sep = " ";
      for (const int c : PageColumns(page)) {
        const CheckedValue& v = At(r, k, c);
        out += sep + CsvColumnName(c, CsvStyle::Ru) + " ";
        // The student's text, made safe for a terminal.
        out += v.verdict == Verdict::Missing ? "—" : platform::EscapeForTerminal(v.typed);
        out += std::string(" ") + VerdictWord(v.verdict);
        // The right value follows in brackets for a missing cell as well as for a wrong one.
        if (v.verdict != Verdict::Right) out += " (" + v.right + ")";
        sep = "; ";
      }
      out += "\n";
    }
  }
  return out + Totals(r) + ".\n";
}

std::string CheckHtml(const CheckResult& r, const std::string& file, const Whose& whose) {
  std::string h = PageHead("Проверка: " + file);
  h += TitleBlock(whose) + "<h1>Проверка таблиц: " + Escape(file) + "</h1>\n";
  h += "<p>" + Escape(Totals(r)) + ". Значение верно, если отличается от показанного в таблицах " +
       "или от точного не больше чем на единицу последнего показанного разряда; углы — с " +
       "точностью до 360°.</p>\n";
  for (int page = 0; page < kPageCount; ++page) {
    h += "<table><caption>" + Escape(PageTitle(page)) + "</caption>\n<tr>";
    // The heads must match the row layout below: β first, then the four columns in PageColumns'
    // order.
    for (const auto& head : PageHeads(page)) h += "<th>" + Escape(head) + "</th>";
    h += "</tr>\n";
    for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
      h += "<tr><td>" + Escape(BetaText(k)) + "</td>";
      for (const int c : PageColumns(page)) {
        const CheckedValue& v = At(r, k, c);
        // Each verdict has to write exactly one cell, or the rest of the row would shift under the
        // wrong heads.
        switch (v.verdict) {
          case Verdict::Right:
            h += "<td class=\"right\">" + Escape(v.typed) + "</td>";
            break;
          case Verdict::Wrong:
            h += "<td class=\"wrong\">" + Escape(v.typed) + " → " + Escape(v.right) + "</td>";
            break;
          case Verdict::Missing:
            h += "<td class=\"missing\">— → " + Escape(v.right) + "</td>";
            break;
        }
      }
      h += "</tr>\n";
    }
    h += "</table>\n";
  }
  return h + "</body>\n</html>\n";
}

int RunCheck(const Options& o) {
  std::error_code ec;
  // With `ec` a path that cannot be examined counts as no folder instead of throwing; reading it
  // as a file then reports the reason.
  if (std::filesystem::is_directory(o.check_file, ec)) {
    if (o.batch_file.empty()) {
      Complain("--check " + o.check_file +
               ": a folder of submissions needs --batch CLASS.csv, the class they are for");
      return base::kExitUsage;
    }
    return CheckFolder(o);
  }
  if (!o.batch_file.empty() && o.variant.empty()) {
    Complain("--check: with --batch, --variant NAME says whose variant the file is");
    return base::kExitUsage;
  }
  Circuit circuit;
  Whose whose;
  std::string error, text;
  // The circuit is settled before the submission is opened, so a bad circuit is the error reported
  // when both are bad.
  if (!CheckedCircuit(o, circuit, whose, error)) {
    Complain(error);
    return base::kExitUsage;
  }
  CheckResult result;
  if (!ReadWholeFile(o.check_file, text, error)) {
    Complain(error);
    return base::kExitUsage;
  }
  if (!CheckSubmission(text, Solve(circuit), result, error)) {
    // CheckSubmission does not know the file's name, so it is added here; the messages of
    // ReadWholeFile already have it.
    Complain(o.check_file + ": " + error);
    return base::kExitUsage;
  }
  // The text goes out before the report is written, so the verdicts are seen even when the report
  // file cannot be made.
  if (!WriteStdout(CheckText(result))) return base::kExitFailure;
  if (!o.report_file.empty() &&
      !WriteFileAtomic(o.report_file, CheckHtml(result, o.check_file, whose), error)) {
    Complain(error);
    return base::kExitFailure;
  }
  // Wrong or missing values share their status with a failed write; only the message on failure
  // tells them apart.
  return result.all_right() ? base::kExitOk : base::kExitFailure;
}

}  // namespace report
