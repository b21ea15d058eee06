// The command line of threephase-report: the circuit in the terms of the
// two entry forms, and what to write.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace report {

enum class Format { Text, Csv, Json };

struct Options {
  float emf = 0;
  std::array<float, 2> line{};     // R, X
  std::array<float, 2> neutral{};  // R, X
  std::array<float, 4> z1{};       // R, Xc, XL, Rint
  std::array<float, 4> z2{};
  Format format = Format::Text;
  std::string plots_dir;       // empty: no plots
  std::vector<int> beta_rows;  // load-factor indices 1..12 for the vector diagrams
  bool help = false;
  bool version = false;
};

struct ParseError {
  std::string message;
};

// Checks every value by the rules of the entry forms; the first refusal
// comes back as an error naming the field and the rule.
std::optional<Options> ParseArguments(const std::vector<std::string>& args, ParseError& error);

// A number in the C locale's notation whatever the user's locale says.
std::optional<float> ParseNumber(const std::string& text);

// Puts the options into the program-wide circuit data, with an absent
// branch marked as the load form marks it, and both flags set.
void ApplyToCircuit(const Options& options);

std::string UsageText();

}  // namespace report
