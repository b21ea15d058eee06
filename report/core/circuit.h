// The circuit in the terms of the two entry forms, the forms' rules for
// it wherever it comes from (the command line, a JSON file or a row of a
// batch), and the ways to and from the model's circuit data.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/circuit_data.h"

namespace report {

// The values of the two entry forms, stored in single precision as the
// forms store them; an absent branch is all 0 here.
struct Circuit {
  float emf = 0;
  std::array<float, 2> line{};  // R, X
  std::array<float, 2> neutral{};  // R, X
  std::array<float, 4> z1{};  // R, Xc, XL, Rint
  std::array<float, 4> z2{};
};

// The smallest non-zero value a form's cell takes; the largest is
// model::MAX_CELL_VALUE.
inline constexpr double kMinNonZero = 0.001;

// A branch whose values are all 0 is absent, an open circuit. The values
// are checked non-negative, so their sum is 0 only then.
inline bool IsAbsent(const std::array<float, 4>& z) { return z[0] + z[1] + z[2] + z[3] == 0; }

struct ParseError {
  std::string message;
};

// "1,2,3" into its parts; "" is one empty part.
std::vector<std::string> SplitCommas(const std::string& text);

// A number in the C locale's notation whatever the user's locale says, as
// typed: not yet narrowed to single precision.
std::optional<double> ParseNumber(const std::string& text);

// How the fields of a circuit are named in a message: as the options, as
// the JSON fields, as the batch file's packed columns ("line R") or as its
// columns of one value each ("line_R").
enum class FieldNames { Options, Json, Columns, ValueColumns };

// One form cell's value as typed, checked before it is narrowed: 0, or
// from 0.001 to 999. `shown` is how the user wrote it.
bool CheckValue(const std::string& field, double value, const std::string& shown, float& out,
                ParseError& error);

// A list such as "R,X" of the options and the batch file's cells.
template <size_t N>
bool ReadList(const std::string& field, const std::array<const char*, N>& names,
              const std::string& text, std::array<float, N>& out, ParseError& error);

inline constexpr std::array<const char*, 1> kEmfNames = {"E"};
inline constexpr std::array<const char*, 2> kWireNames = {"R", "X"};
inline constexpr std::array<const char*, 4> kBranchNames = {"R", "Xc", "XL", "Rint"};

// The rules the two forms apply before they accept their data: the five
// source and wire values all non-zero, a load that is not empty, and an
// internal resistance only beside an inductor.
bool CheckCircuit(const Circuit& circuit, FieldNames names, ParseError& error);

// Puts the circuit into `c`, with an absent branch marked as the load form
// marks it, and both flags set.
void ApplyToCircuit(const Circuit& circuit, model::CircuitData& c);
// The other way: the circuit that `data` holds, an absent branch as all
// zeros.
Circuit CircuitOf(const model::CircuitData& data);

}  // namespace report
