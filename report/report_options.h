// The command line of threephase-report: the circuit in the terms of the
// two entry forms, and what to write.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace report {

enum class Format { Text, Csv, Json };
enum class CsvStyle { Rfc4180, Ru };
enum class ImageFormat { Svg, Png, Pdf };

// The values of the two entry forms, stored in single precision as the
// forms store them; an absent branch is all 0 here.
struct Circuit {
  float emf = 0;
  std::array<float, 2> line{};     // R, X
  std::array<float, 2> neutral{};  // R, X
  std::array<float, 4> z1{};       // R, Xc, XL, Rint
  std::array<float, 4> z2{};
};

struct Options {
  Circuit circuit;
  std::string input_file;  // the circuit from a JSON file instead
  Format format = Format::Text;
  CsvStyle csv_style = CsvStyle::Rfc4180;
  std::string plots_dir;  // empty: no plots
  ImageFormat image_format = ImageFormat::Svg;
  int dpi = 150;
  std::string report_file;     // empty: no HTML report
  std::vector<int> beta_rows;  // load-factor indices 1..12 for the vector diagrams
  std::string batch_file;      // one circuit per row
  std::string out_dir;
  bool help = false;
  bool version = false;
};

struct ParseError {
  std::string message;
};

// Reads the option syntax, then checks every value by the rules of the
// entry forms; the first refusal comes back as an error naming the field
// and the rule.
std::optional<Options> ParseArguments(const std::vector<std::string>& args, ParseError& error);

// A number in the C locale's notation whatever the user's locale says, as
// typed: not yet narrowed to single precision.
std::optional<double> ParseNumber(const std::string& text);

// How the fields of a circuit are named in a message: as the options, as
// the JSON fields, or as the batch file's columns.
enum class FieldNames { Options, Json, Columns };

// One form cell's value as typed, checked before it is narrowed: 0, or
// from 0.001 to 999. `shown` is how the user wrote it.
bool CheckValue(const std::string& field, double value, const std::string& shown, float& out,
                ParseError& error);

// A list such as "R,X" of the options and the batch file's cells.
template <size_t N>
bool ReadList(const std::string& field, const std::array<const char*, N>& names, const std::string& text,
              std::array<float, N>& out, ParseError& error);

inline constexpr std::array<const char*, 1> kEmfNames = {"E"};
inline constexpr std::array<const char*, 2> kWireNames = {"R", "X"};
inline constexpr std::array<const char*, 4> kBranchNames = {"R", "Xc", "XL", "Rint"};

// The rules the two forms apply before they accept their data: the five
// source and wire values all non-zero, a load that is not empty, and an
// internal resistance only beside an inductor.
bool CheckCircuit(const Circuit& circuit, FieldNames names, ParseError& error);

// Puts the circuit into the program-wide circuit data, with an absent
// branch marked as the load form marks it, and both flags set.
void ApplyToCircuit(const Circuit& circuit);

// The load factors of the vector diagrams when --beta is not given.
std::vector<int> DefaultBetaRows(const Options& options);

std::string UsageText();

}  // namespace report
