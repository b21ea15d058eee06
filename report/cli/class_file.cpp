/*
 * Reads class files into circuits and writes circuits back out as one. ReadClassHeader notes in a
 * ClassColumns which field holds which column and refuses a header whose value groups are doubled
 * or incomplete; ReadClassCircuit then reads a row through that map, so the header has to be
 * accepted first. Both work by group number, which indexes kPackedColumns, kGroupStart and
 * kGroupSize alike. Packed pairs that look like decimals are collected in Suspects on the way and
 * end as a hint in the error or as the warning.
 */
#include "report/cli/class_file.h"

#include <string_view>

#include "report/core/number_text.h"

namespace report {
namespace {

// The index is the group number g used below. "emf" has no packed form: PlaceColumn finds it among
// the value columns, so packed[0] stays -1 and this entry serves the messages.
constexpr std::array<const char*, 5> kPackedColumns = {"emf", "line", "neutral", "z1", "z2"};
// The first of each group's value columns, and how many it has.
constexpr std::array<size_t, 5> kGroupStart = {0, 1, 3, 5, 9};
// Start plus size is the next group's start: z1 at 5 with 4 values ends where z2 begins, and 9 + 4
// = 13 uses up kValueColumns.
constexpr std::array<size_t, 5> kGroupSize = {1, 2, 2, 4, 4};

std::string ColumnList() {
  std::string s = "variant, student, group";
  for (const char* c : kValueColumns) s += std::string(", ") + c;
  return s + " (or packed: line, neutral, z1, z2)";
}

// Field f of the header taken for `slot`, unless a column took it before.
bool Place(int& slot, size_t f, const std::string& name, std::string& error) {
  // Field 0 is a real place, so a free slot is told by -1, which ReadClassHeader puts there first.
  if (slot >= 0) {
    error = "line 1: column '" + name + "' is named twice";
    return false;
  }
  slot = static_cast<int>(f);
  return true;
}

bool PlaceColumn(const std::string& name, size_t f, ClassColumns& c, std::string& error) {
  if (name == "variant") return Place(c.variant, f, name, error);
  if (name == "student") return Place(c.student, f, name, error);
  if (name == "group") return Place(c.group, f, name, error);
  for (size_t i = 0; i < kValueColumns.size(); ++i) {
    if (name == kValueColumns[i]) return Place(c.value[i], f, name, error);
  }
  // From 1, as "emf" has matched as a value column above.
  for (size_t g = 1; g < kPackedColumns.size(); ++g) {
    if (name == kPackedColumns[g]) return Place(c.packed[g], f, name, error);
  }
  error = "line 1: unknown column '" + name + "'; the columns are " + ColumnList();
  return false;
}

// Each group of values once, whole, in one form or the other.
bool CheckGroups(const ClassColumns& c, std::string& error) {
  for (size_t g = 0; g < kPackedColumns.size(); ++g) {
    std::string given, missing;
    for (size_t i = kGroupStart[g]; i < kGroupStart[g] + kGroupSize[g]; ++i) {
      // Sorts the group's column names into those the header has and those it lacks, quoted for
      // the messages.
      std::string& list = c.value[i] >= 0 ? given : missing;
      list += (list.empty() ? "'" : ", '") + std::string(kValueColumns[i]) + "'";
    }
    const std::string packed = std::string("'") + kPackedColumns[g] + "'";
    // Begun before any fault is known, hence the clear() at the end of a group that passes.
    error = "line 1: ";
    if (!given.empty() && c.packed[g] >= 0) {
      error += "columns ";
      error += packed;
      error += " and ";
      error += given;
      error += " both give ";
      error += kPackedColumns[g];
      error += "; keep one or the other";
      return false;
    }
    // Holds for z1 and z2 too: a branch may be left out whole, but "z1_R" alone is refused for the
    // other three.
    if (!given.empty() && !missing.empty()) {
      error += "the column ";
      error += missing;
      error += " is missing beside ";
      error += given;
      return false;
    }
    // Groups 3 and 4 are z1 and z2; a header without them describes circuits lacking that branch.
    const bool optional = g >= 3;
    if (given.empty() && c.packed[g] < 0 && !optional) {
      error += "the column ";
      if (g == 0) {
        error += missing;
      } else {
        error += packed;
        error += " (or ";
        error += missing;
        error += ")";
      }
      error += " is missing";
      return false;
    }
    error.clear();
  }
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One value's own cell. A ';' file comes from a spreadsheet that writes a
// decimal comma; a branch's empty cell is 0, as in the load form.
bool ReadCell(const char* name, const std::string& cell, char separator, bool may_be_empty,
              float& out, ParseError& e) {
  // Kept apart from `number` so that the messages quote the cell with its own comma.
  std::string text(Trimmed(cell));
  if (text.empty()) {
    out = 0;
    if (may_be_empty) return true;
    e.message = std::string(name) + ": empty; a number is needed";
    return false;
  }
  std::string number = text;
  // Both searches agree when there is one comma or none: "0,5" becomes "0.5", while "1,2,3" keeps
  // its commas.
  if (separator == ';' && number.find(',') == number.rfind(',')) {
    for (char& ch : number) ch = ch == ',' ? '.' : ch;
  }
  const auto v = ParseNumber(number);
  if (!v) {
    e.message = std::string(name) + ": '" + text + "' is not a number";
    return false;
  }
  return CheckValue(name, *v, text, out, e);
}

// Digits with at most one comma: what a spreadsheet set to Russian saves
// for a pair it took for a decimal number ("2,10" read as 2.1, saved as
// "2,1"; "2,0" saved as "2").
bool LooksLikeDecimal(const std::string& text) {
  // "2,1" and "2" pass; "2.1", "-2,1", "1,2,3", ",5" and an empty text do not.
  int commas = 0;
  for (const char ch : text) {
    if (ch == ',') {
      ++commas;
    } else if (ch < '0' || ch > '9') {
      return false;
    }
  }
  return !text.empty() && commas <= 1 && text.front() != ',' && text.back() != ',';
}

// Meant for the wire groups, whose columns end in _R and _X; the callers pass no others.
std::string SpoiledHint(const std::string& group, const std::string& text) {
  return "'" + text + "' may be a decimal number a spreadsheet set to Russian made of the pair (" +
         "it reads 2,10 as 2.1 and saves 2,1); give the values in the columns " + group + "_R, " +
         group + "_X";
}

// The packed pairs that may be decimals a spreadsheet made of them, by group.
using Suspects = std::array<std::string, 3>;

// N comes from the array to fill: 2 for a wire, 4 for a branch. Only the wire case touches
// `suspects`, whose three places reach no further than group 2.
template <size_t N>
bool ReadPacked(size_t g, const std::string& cell, char separator, std::array<float, N>& out,
                ParseError& e, Suspects& suspects) {
  const std::string group = kPackedColumns[g];
  bool ok = false;
  if constexpr (N == 2) {
    ok = ReadList(group, kWireNames, cell, out, e);
    // Remembered even when the pair was read: "2,1" is a valid R and X, yet may have been typed as
    // 2,10. ReadClassCircuit decides what to say of it.
    if (separator == ';' && LooksLikeDecimal(cell)) {
      if (!ok) e.message += "; " + SpoiledHint(group, cell);
      suspects[g] = cell;
    }
  } else {
    ok = ReadList(group, kBranchNames, cell, out, e);
  }
  return ok;
}

template <size_t N>
bool ReadGroup(const std::vector<std::string>& fields, const ClassColumns& c, size_t g,
               std::array<float, N>& out, ParseError& e, Suspects& suspects) {
  if (c.packed[g] >= 0) {
    const std::string cell = ClassField(fields, c.packed[g]);
    // An empty packed branch leaves `out` as the caller had it, whereas empty cells in columns of
    // their own are written as 0.
    if (g >= 3 && cell.empty()) return true;
    return ReadPacked(g, cell, c.separator, out, e, suspects);
  }
  // A branch the header leaves out comes here too: its indices are -1, ClassField gives "" and
  // ReadCell makes each value 0.
  for (size_t i = 0; i < N; ++i) {
    const size_t column = kGroupStart[g] + i;
    if (!ReadCell(kValueColumns[column], ClassField(fields, c.value[column]), c.separator, g >= 3,
                  out[i], e)) {
      return false;
    }
  }
  return true;
}

// A field quoted as RFC 4180 has it when it needs to be.
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  // Inner quotes are doubled, so a"b is written "a""b".
  for (const char ch : s) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

}  // namespace

// An index past the end of a short row gives "" as well.
std::string ClassField(const std::vector<std::string>& fields, int f) {
  return f >= 0 && static_cast<size_t>(f) < fields.size() ? fields[static_cast<size_t>(f)] : "";
}

bool ReadClassHeader(const std::vector<std::string>& header, char separator, ClassColumns& columns,
                     std::string& error) {
  columns = ClassColumns{};
  columns.separator = separator;
  // A fresh ClassColumns has zeros in both arrays, which would mean field 0 and make Place report
  // a repeated name.
  columns.packed.fill(-1);
  columns.value.fill(-1);
  for (size_t f = 0; f < header.size(); ++f) {
    if (!PlaceColumn(header[f], f, columns, error)) return false;
  }
  return CheckGroups(columns, error);
}

void ReadClassCircuit(const std::vector<std::string>& fields, const ClassColumns& c,
                      Circuit& circuit, ParseError& e, std::string& warning) {
  // Named as the row names them: "line R" for a packed cell, "line_R" for
  // a column of its own.
  const bool packed = c.packed[1] >= 0 || c.packed[2] >= 0;
  Suspects suspects;
  std::array<float, 1> emf{};
  // The && chain stops at the first group that fails, so `e` tells of that one and the later
  // groups keep what the circuit held.
  const bool ok = ReadCell(packed ? "emf E" : "emf", ClassField(fields, c.value[0]), c.separator,
                           false, emf[0], e) &&
                  ReadGroup(fields, c, 1, circuit.line, e, suspects) &&
                  ReadGroup(fields, c, 2, circuit.neutral, e, suspects) &&
                  ReadGroup(fields, c, 3, circuit.z1, e, suspects) &&
                  ReadGroup(fields, c, 4, circuit.z2, e, suspects);
  circuit.emf = emf[0];
  if (!ok) return;
  if (CheckCircuit(circuit, packed ? FieldNames::Columns : FieldNames::ValueColumns, e)) {
    // The first suspect pair fills `warning` and ends the loop; a row gets one warning at most.
    for (size_t g = 1; g < suspects.size() && warning.empty(); ++g) {
      if (!suspects[g].empty())
        warning = kPackedColumns[g] + (": " + SpoiledHint(kPackedColumns[g], suspects[g]));
    }
    return;
  }
  // "0,5" refused as a wire's R of 0: most likely the pair 0,5 spoiled.
  for (size_t g = 1; g < suspects.size(); ++g) {
    // A match at position 0 means the message starts with the group's name. The space matters:
    // "line " fits "line R" but not "line_R". A pair that ReadPacked refused has its hint already
    // and returned above.
    if (!suspects[g].empty() && e.message.rfind(kPackedColumns[g] + std::string(" "), 0) == 0)
      e.message += "; " + SpoiledHint(kPackedColumns[g], suspects[g]);
  }
}

std::string ClassFileText(const std::vector<ClassRow>& rows) {
  std::string out = "variant,student,group";
  for (const char* c : kValueColumns) out += std::string(",") + c;
  out += "\r\n";
  for (const auto& r : rows) {
    out += CsvField(r.variant) + "," + CsvField(r.student) + "," + CsvField(r.group);
    const Circuit& c = r.circuit;
    // Must follow the order of kValueColumns, from which the header line was written; a swap here
    // would put values under the wrong names.
    const float values[13] = {c.emf,   c.line[0], c.line[1], c.neutral[0], c.neutral[1],
                              c.z1[0], c.z1[1],   c.z1[2],   c.z1[3],      c.z2[0],
                              c.z2[1], c.z2[2],   c.z2[3]};
    for (const float v : values) out += "," + FloatText(v);
    out += "\r\n";
  }
  return out;
}

}  // namespace report
