#include "report/report_options.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "model/circuit_rules.h"

namespace report {
namespace {

constexpr float kMaxValue = model::MAX_CELL_VALUE;
constexpr float kMinNonZero = 0.001f;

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
  parts.push_back(part);
  return parts;
}

// One value of a form cell: a number from 0 to 999.
bool ReadValue(const std::string& field, const std::string& text, float& out, ParseError& error) {
  const auto v = ParseNumber(text);
  if (!v) {
    error.message = field + ": '" + text + "' is not a number";
    return false;
  }
  if (*v < 0) {
    error.message = field + ": " + text + " is negative; values must be from 0 to 999";
    return false;
  }
  if (*v > kMaxValue) {
    error.message = field + ": " + text + " is above 999; values must be from 0 to 999";
    return false;
  }
  // The forms' cells hold at most four characters, so nothing between 0
  // and .001 reaches the solver from them; far smaller values overflow it.
  if (*v != 0 && *v < kMinNonZero) {
    error.message = field + ": " + text + " is below 0.001, the smallest non-zero value";
    return false;
  }
  out = *v;
  return true;
}

template <size_t N>
bool ReadList(const std::string& option, const std::array<const char*, N>& names,
              const std::string& text, std::array<float, N>& out, ParseError& error) {
  const auto parts = SplitCommas(text);
  if (parts.size() != N) {
    std::string want;
    for (size_t i = 0; i < N; ++i) {
      if (i > 0) want += ',';
      want += names[i];
    }
    error.message = option + ": expected " + std::to_string(N) + " values " + want + ", got '" + text + "'";
    return false;
  }
  for (size_t i = 0; i < N; ++i) {
    if (!ReadValue(option + " " + names[i], parts[i], out[i], error)) return false;
  }
  return true;
}

bool ReadBetas(const std::string& text, std::vector<int>& rows, ParseError& error) {
  rows.clear();
  if (text == "all") {
    for (int k = 1; k <= 12; ++k) rows.push_back(k);
    return true;
  }
  for (const auto& part : SplitCommas(text)) {
    const auto v = ParseNumber(part);
    int found = 0;
    for (int k = 1; v && k <= 12; ++k) {
      if (*v == model::LOAD_FACTORS[static_cast<size_t>(k - 1)] || (k == 1 && *v == 0)) found = k;
    }
    if (found == 0) {
      error.message = "--beta: '" + part +
                      "' is not one of the load factors 0 (for 1e-10), 0.5, 1, 2, ... 10, or 'all'";
      return false;
    }
    rows.push_back(found);
  }
  return true;
}

}  // namespace

std::optional<float> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (*first == '+') ++first;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec != std::errc{} || ptr != last || !std::isfinite(value)) return std::nullopt;
  return static_cast<float>(value);
}

std::optional<Options> ParseArguments(const std::vector<std::string>& args, ParseError& error) {
  Options o;
  bool have_emf = false, have_line = false, have_neutral = false;
  o.beta_rows = {3};  // beta = 1
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      return o;
    }
    if (a == "--version") {
      o.version = true;
      return o;
    }
    // Every other option takes a value, as "--opt value" or "--opt=value".
    std::string name = a, value;
    if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    } else {
      const bool known = a == "--emf" || a == "--line" || a == "--neutral" || a == "--z1" ||
                         a == "--z2" || a == "--format" || a == "--plots" || a == "--beta";
      if (!known) {
        error.message = "unknown argument '" + a + "'";
        return std::nullopt;
      }
      if (i + 1 >= args.size()) {
        error.message = a + ": a value is missing";
        return std::nullopt;
      }
      value = args[++i];
    }
    bool ok = true;
    if (name == "--emf") {
      std::array<float, 1> v{};
      ok = ReadList("--emf", std::array<const char*, 1>{"E"}, value, v, error);
      o.emf = v[0];
      have_emf = true;
    } else if (name == "--line") {
      ok = ReadList("--line", std::array<const char*, 2>{"R", "X"}, value, o.line, error);
      have_line = true;
    } else if (name == "--neutral") {
      ok = ReadList("--neutral", std::array<const char*, 2>{"R", "X"}, value, o.neutral, error);
      have_neutral = true;
    } else if (name == "--z1" || name == "--z2") {
      ok = ReadList(name, std::array<const char*, 4>{"R", "Xc", "XL", "Rint"}, value,
                    name == "--z1" ? o.z1 : o.z2, error);
    } else if (name == "--format") {
      if (value == "text") o.format = Format::Text;
      else if (value == "csv") o.format = Format::Csv;
      else if (value == "json") o.format = Format::Json;
      else {
        error.message = "--format: '" + value + "' is not one of text, csv, json";
        ok = false;
      }
    } else if (name == "--plots") {
      if (value.empty()) {
        error.message = "--plots: a directory is needed";
        ok = false;
      }
      o.plots_dir = value;
    } else if (name == "--beta") {
      ok = ReadBetas(value, o.beta_rows, error);
    } else {
      error.message = "unknown argument '" + a + "'";
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  const std::pair<bool, const char*> required[] = {
      {have_emf, "--emf"}, {have_line, "--line"}, {have_neutral, "--neutral"}};
  for (const auto& [have, name] : required) {
    if (!have) {
      error.message = std::string(name) + " is required";
      return std::nullopt;
    }
  }
  const std::pair<float, const char*> source[] = {{o.emf, "--emf E"},
                                                  {o.line[0], "--line R"},
                                                  {o.line[1], "--line X"},
                                                  {o.neutral[0], "--neutral R"},
                                                  {o.neutral[1], "--neutral X"}};
  for (const auto& [v, name] : source) {
    if (v == 0) {
      error.message = std::string(name) + ": must not be 0; the source and the wires need all five values";
      return std::nullopt;
    }
  }
  for (const auto& [z, name] : {std::pair{o.z1, "--z1"}, std::pair{o.z2, "--z2"}}) {
    if (z[3] != 0 && z[2] == 0) {
      error.message = std::string(name) + " Rint: an internal resistance needs a non-zero XL";
      return std::nullopt;
    }
  }
  if (o.z1[0] + o.z1[1] + o.z1[2] + o.z2[0] + o.z2[1] + o.z2[2] == 0) {
    error.message = "--z1, --z2: both branches are empty; give R, Xc or XL of at least one";
    return std::nullopt;
  }
  return o;
}

void ApplyToCircuit(const Options& o) {
  auto& c = model::circuit;
  c.SourceEmf = o.emf;
  c.LineR = o.line[0];
  c.LineX = o.line[1];
  c.NeutralR = o.neutral[0];
  c.NeutralX = o.neutral[1];
  c.Z1R = o.z1[0];
  c.Z1Xc = o.z1[1];
  c.Z1XL = o.z1[2];
  c.Z1Rint = o.z1[3];
  c.Z2R = o.z2[0];
  c.Z2Xc = o.z2[1];
  c.Z2XL = o.z2[2];
  c.Z2Rint = o.z2[3];
  model::MarkAbsentBranches(c);
  c.SourceEntered = 1;
  c.LoadEntered = 1;
}

std::string UsageText() {
  return "Usage: threephase-report --emf E --line R,X --neutral R,X\n"
         "                         [--z1 R,Xc,XL,Rint] [--z2 R,Xc,XL,Rint]\n"
         "                         [--format text|csv|json] [--plots DIR] [--beta LIST|all]\n"
         "\n"
         "Solves the unbalanced three-phase circuit of threephase for its twelve\n"
         "load factors and writes the tables (text, CSV or JSON) to standard output;\n"
         "with --plots, the curves against the load factor and the vector diagrams\n"
         "as SVG files in DIR.\n"
         "\n"
         "  --emf E            phase EMF of the source, V\n"
         "  --line R,X         resistance and reactance of one line wire, ohm\n"
         "  --neutral R,X      resistance and reactance of the neutral wire, ohm\n"
         "  --z1, --z2 R,Xc,XL,Rint\n"
         "                     the two parallel load circuits: resistor, capacitor\n"
         "                     (loss tangent 0.1), inductor and its internal\n"
         "                     resistance, ohm; a circuit left out or all 0 is absent\n"
         "  --format FORMAT    text (default), csv or json\n"
         "  --plots DIR        write the SVG diagrams into DIR\n"
         "  --beta LIST        load factors for the vector diagrams, e.g. 1,10 (default 1),\n"
         "                     or all; 0 stands for the first factor, 1e-10\n"
         "  --help, --version\n"
         "\n"
         "Every value is 0 or lies from 0.001 to 999, as in the program's entry\n"
         "forms; the five source and wire values must not be 0. Exit status: 0 done,\n"
         "1 the output could not be written, 2 refused input. The manual page tells\n"
         "more: man threephase-report.\n";
}

}  // namespace report
