/*
 * Takes circuit values from text to the model's data and back. Text is split at commas, parsed as
 * double, checked against the range of a form's cell and only then narrowed to float; the finished
 * circuit is checked as a whole before it is meant to be put into the model's data. Each check
 * stops at the first fault and describes it in the error, with the field named as the user's kind
 * of input names it. An absent branch is all zeros here and a special R value in the model.
 */
#include "report/core/circuit.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "model/circuit_rules.h"
#include "report/core/number_text.h"

namespace report {
namespace {

constexpr double kMaxValue = model::MAX_CELL_VALUE;

// The range of a cell's values, as the messages give it.
std::string RangeText() {
  return "values must be from 0 to " + FloatText(static_cast<float>(kMaxValue));
}

std::string FieldName(FieldNames names, int group, int part) {
  // Rows follow the order of FieldNames, columns that of the groups. Group 3 with part 3 gives
  // "--z1 Rint", "z1_ohm.Rint", "z1 Rint" or "z1_Rint"; a part of -1 gives the group's name alone.
  static const char* const kGroups[4][5] = {
      {"--emf", "--line", "--neutral", "--z1", "--z2"},
      {"emf_V", "line_ohm", "neutral_ohm", "z1_ohm", "z2_ohm"},
      {"emf", "line", "neutral", "z1", "z2"},
      {"emf", "line", "neutral", "z1", "z2"},
  };
  static const char* const kParts[5][4] = {
      {"E"}, {"R", "X"}, {"R", "X"}, {"R", "Xc", "XL", "Rint"}, {"R", "Xc", "XL", "Rint"}};
  std::string g = kGroups[static_cast<int>(names)][group];
  if (part < 0) return g;
  if (names == FieldNames::Json) return group == 0 ? g : g + "." + kParts[group][part];
  if (names == FieldNames::ValueColumns) return group == 0 ? g : g + "_" + kParts[group][part];
  return g + " " + kParts[group][part];
}

// The form values into the circuit data, leaving the rest of it alone.
void PutValues(const Circuit& circuit, model::CircuitData& data) {
  // An absent branch goes in as plain zeros; marking it is a separate step, which ApplyToCircuit
  // takes afterwards.
  data.SourceEmf = circuit.emf;
  data.LineR = circuit.line[0];
  data.LineX = circuit.line[1];
  data.NeutralR = circuit.neutral[0];
  data.NeutralX = circuit.neutral[1];
  data.Z1R = circuit.z1[0];
  data.Z1Xc = circuit.z1[1];
  data.Z1XL = circuit.z1[2];
  data.Z1Rint = circuit.z1[3];
  data.Z2R = circuit.z2[0];
  data.Z2Xc = circuit.z2[1];
  data.Z2XL = circuit.z2[2];
  data.Z2Rint = circuit.z2[3];
}

}  // namespace

std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : s) {
    if (c == ',') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // The last part is added even when empty, so there is always one part more than there are
  // commas: "1," gives "1" and "".
  parts.push_back(part);
  return parts;
}

std::optional<double> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars takes a minus sign but no plus.
  if (*first == '+') ++first;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // The whole text has to be used up: "12 ohm" is refused, not read as 12.
  if (ptr != last) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Beyond double: keep what it is, too small or too large, so that the
    // range check refuses it rather than a rounding to 0 or infinity.
    const bool negative = *first == '-';
    const auto e = text.find_first_of("eE");
    // from_chars leaves the value unset here, so the exponent's sign tells the side: 1e-400
    // becomes the smallest double and is then refused as below the minimum, 1e400 the largest and
    // is refused as above the maximum.
    const bool tiny = e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-';
    value = tiny ? std::numeric_limits<double>::denorm_min() : std::numeric_limits<double>::max();
    return negative ? -value : value;
  }
  // from_chars reads "inf" and "nan" as numbers; they are turned away here.
  if (ec != std::errc{} || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool CheckValue(const std::string& field, double v, const std::string& shown, float& out,
                ParseError& error) {
  // This test has to come first: NaN compares false with everything and would pass the range tests
  // below.
  if (!std::isfinite(v)) {
    error.message = field + ": '" + shown + "' is not a number";
    return false;
  }
  if (v < 0) {
    error.message = field + ": " + shown + " is negative; " + RangeText();
    return false;
  }
  if (v > kMaxValue) {
    error.message = field + ": " + shown + " is above " + FloatText(static_cast<float>(kMaxValue)) +
                    "; " + RangeText();
    return false;
  }
  // The forms' cells hold at most four characters, so nothing between 0
  // and .001 reaches the solver from them; far smaller values overflow it.
  // Checked as typed: 1e-50 would be 0 in single precision.
  if (v != 0 && v < kMinNonZero) {
    error.message = field + ": " + shown + " is below " +
                    FloatText(static_cast<float>(kMinNonZero)) + ", the smallest non-zero value";
    return false;
  }
  // `out` is written only once every test has passed.
  out = static_cast<float>(v);
  return true;
}

template <size_t N>
bool ReadList(const std::string& field, const std::array<const char*, N>& names,
              const std::string& text, std::array<float, N>& out, ParseError& error) {
  // The count must be exact: "1,2,3" for --line gives "--line: expected 2 values R,X, got
  // '1,2,3'".
  const auto parts = SplitCommas(text);
  if (parts.size() != N) {
    std::string want;
    for (size_t i = 0; i < N; ++i) {
      if (i > 0) want += ',';
      want += names[i];
    }
    error.message =
        field + ": expected " + std::to_string(N) + " values " + want + ", got '" + text + "'";
    return false;
  }
  // Values are stored as they pass, so after a failure `out` may hold the first few new ones; use
  // it only when the result is true.
  for (size_t i = 0; i < N; ++i) {
    const std::string name = field + " " + names[i];
    const auto v = ParseNumber(parts[i]);
    if (!v) {
      error.message = name + ": '" + parts[i] + "' is not a number";
      return false;
    }
    if (!CheckValue(name, *v, parts[i], out[i], error)) return false;
  }
  return true;
}

// The template's body is in this source file, so other sources can link only to the sizes
// instantiated here: 1 for the emf, 2 for a wire, 4 for a branch. A list of another length needs
// its own line.
template bool ReadList<1>(const std::string&, const std::array<const char*, 1>&, const std::string&,
                          std::array<float, 1>&, ParseError&);
template bool ReadList<2>(const std::string&, const std::array<const char*, 2>&, const std::string&,
                          std::array<float, 2>&, ParseError&);
template bool ReadList<4>(const std::string&, const std::array<const char*, 4>&, const std::string&,
                          std::array<float, 4>&, ParseError&);

bool CheckCircuit(const Circuit& c, FieldNames names, ParseError& error) {
  // Range is not tested here, only which values are present; CheckValue covers the range of a
  // typed value.
  const std::pair<float, std::string> source[] = {{c.emf, FieldName(names, 0, 0)},
                                                  {c.line[0], FieldName(names, 1, 0)},
                                                  {c.line[1], FieldName(names, 1, 1)},
                                                  {c.neutral[0], FieldName(names, 2, 0)},
                                                  {c.neutral[1], FieldName(names, 2, 1)}};
  for (const auto& [v, name] : source) {
    if (v == 0) {
      error.message = name + ": must not be 0; the source and the wires need all five values";
      return false;
    }
  }
  for (int b = 0; b < 2; ++b) {
    const auto& z = b == 0 ? c.z1 : c.z2;
    // Rint belongs to the coil, so it is refused in a branch without XL, even one with R or Xc.
    if (z[3] != 0 && z[2] == 0) {
      error.message = FieldName(names, 3 + b, 3) + ": an internal resistance needs a non-zero XL";
      return false;
    }
  }
  // Last, the forms' own tests of completeness.
  model::CircuitData d;
  // A scratch copy for the model's tests; its absent branches are left as zeros, not marked.
  PutValues(c, d);
  if (model::FNSourceComplete(d) != 1) {
    error.message = FieldName(names, 0, -1) + ": the source and the wires are incomplete";
    return false;
  }
  if (model::FNLoadComplete(d) != 1) {
    error.message = FieldName(names, 3, -1) + ", " + FieldName(names, 4, -1) +
                    ": both branches are empty; give R, Xc or XL of at least one";
    return false;
  }
  return true;
}

// Does no checking of its own, so CheckCircuit should have accepted the circuit first. The values
// go in before the marking, which works on the branches just stored.
void ApplyToCircuit(const Circuit& circuit, model::CircuitData& c) {
  PutValues(circuit, c);
  model::MarkAbsentBranches(c);
  c.SourceEntered = 1;
  c.LoadEntered = 1;
}

Circuit CircuitOf(const model::CircuitData& data) {
  Circuit circuit;
  circuit.emf = data.SourceEmf;
  circuit.line = {data.LineR, data.LineX};
  circuit.neutral = {data.NeutralR, data.NeutralX};
  auto branch = [](float r, float xc, float xl, float rint) {
    // The mark in R alone decides. Returning zeros keeps it from being taken for a resistance and
    // lets IsAbsent recognise the branch.
    if (r == model::ABSENT_BRANCH_R) return std::array<float, 4>{};
    return std::array<float, 4>{r, xc, xl, rint};
  };
  circuit.z1 = branch(data.Z1R, data.Z1Xc, data.Z1XL, data.Z1Rint);
  circuit.z2 = branch(data.Z2R, data.Z2Xc, data.Z2XL, data.Z2Rint);
  return circuit;
}

}  // namespace report
