/*
 * Turns the argument words into one Options value or one error message. ReadSyntax lets
 * getopt_long split the words by a table made from kOptions, and TakeOption hands each value to
 * its entry's handler, which stores it in a Parsing, while the option's name is noted beside it.
 * Only when all words are read does CheckCombinations judge the set of names, after which the
 * default diagram rows are filled in and a circuit typed as options is checked. The first refusal
 * ends the work. getopt_long keeps its position in global variables, so two parses must not run at
 * once.
 */
#include "report/report_options.h"

#include <getopt.h>

#include <array>
#include <charconv>
#include <iterator>
#include <set>

#include "model/circuit_data.h"
#include "model/circuit_rules.h"
#include "report/html_report.h"
#include "report/report_output.h"

namespace report {
namespace {

// What the options said, before the rules that tie them together.
struct Parsing {
  Options o;
  // The names are kept because a value alone cannot tell a typed default from an untouched one:
  // "--format text" beside --batch is refused although the format is what it would have been
  // anyway.
  std::set<std::string> given;  // long names, without the dashes
};

// Turns factors into their positions 1 to 12, in the order typed: "10,1,10" gives 12, 3. Since the
// rows are cleared first, a second --beta replaces the first.
bool ReadBetas(const std::string& text, std::vector<int>& rows, ParseError& error) {
  rows.clear();
  if (text == "all") {
    for (int k = 1; k <= 12; ++k) rows.push_back(k);
    return true;
  }
  // A factor given twice is drawn once, however long the list.
  std::array<bool, 13> seen{};
  for (const auto& part : SplitCommas(text)) {
    const auto v = ParseNumber(part);
    // 0 means no match. Text that is no number skips the loop through its condition and so gets
    // the same message as a number outside the table.
    int found = 0;
    for (int k = 1; v && k <= 12; ++k) {
      // The typed value is narrowed to single precision before the comparison, so 1.00000000001
      // still counts as 1. The separate test for 0 is made on the value as typed, so a tiny number
      // that would narrow to 0 is not taken for the first factor.
      if (static_cast<float>(*v) == model::LOAD_FACTORS[static_cast<size_t>(k - 1)] ||
          (k == 1 && *v == 0)) {
        found = k;
      }
    }
    if (found == 0) {
      error.message = "--beta: '" + part +
                      "' is not one of the load factors 0 (for 1e-10), 0.5, 1, 2, ... 10, or 'all'";
      return false;
    }
    if (!seen[static_cast<size_t>(found)]) rows.push_back(found);
    seen[static_cast<size_t>(found)] = true;
  }
  return true;
}

// Takes exact names only, with no prefixes. The list for the message grows while the choices are
// walked, so it is complete just when none matched: "xml" gives "--format: 'xml' is not one of
// text, csv, json". On refusal `out` keeps its old value.
template <typename T, size_t N>
bool Choose(const std::string& option, const std::string& value,
            const std::array<std::pair<const char*, T>, N>& choices, T& out, ParseError& error) {
  std::string names;
  for (const auto& [name, v] : choices) {
    if (value == name) {
      out = v;
      return true;
    }
    names += names.empty() ? name : std::string(", ") + name;
  }
  error.message = option + ": '" + value + "' is not one of " + names;
  return false;
}

// A file or folder name: anything but empty.
bool Named(const char* option, const char* what, const std::string& value, std::string& out,
           ParseError& error) {
  // An empty path in Options means that the output was not asked for. Were an empty value let
  // through, --plots "" would quietly write no pictures.
  out = value;
  if (value.empty()) error.message = std::string(option) + ": " + what + " is needed";
  return !value.empty();
}

using Handler = bool (*)(Parsing&, const std::string& value, ParseError&);

// One row of the option table. The name has no dashes and also serves as the key in
// Parsing::given; an option that takes no value has its handler called with an empty string.
struct OptionEntry {
  const char* name;
  bool takes_value;
  Handler handle;
};

// Every option and what it does with its value. getopt_long reads the
// syntax ("--opt value", "--opt=value", prefixes, "--") from this table.
const OptionEntry kOptions[] = {
    {"emf", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       // ReadList fills arrays, so the single EMF passes through an array of one. It is copied
       // even after a refusal, which does no harm because the false result makes ParseArguments
       // drop the whole Parsing.
       std::array<float, 1> emf{};
       const bool ok = ReadList("--emf", kEmfNames, v, emf, e);
       p.o.circuit.emf = emf[0];
       return ok;
     }},
    {"line", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return ReadList("--line", kWireNames, v, p.o.circuit.line, e);
     }},
    {"neutral", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return ReadList("--neutral", kWireNames, v, p.o.circuit.neutral, e);
     }},
    {"z1", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return ReadList("--z1", kBranchNames, v, p.o.circuit.z1, e);
     }},
    {"z2", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return ReadList("--z2", kBranchNames, v, p.o.circuit.z2, e);
     }},
    {"input", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Named("--input", "a file name", v, p.o.input_file, e);
     }},
    {"format", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       // The type and the count are spelled out because they cannot be deduced from a braced list;
       // a new format needs the count raised too.
       return Choose<Format, 3>(
           "--format", v, {{{"text", Format::Text}, {"csv", Format::Csv}, {"json", Format::Json}}},
           p.o.format, e);
     }},
    {"csv-style", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Choose<CsvStyle, 2>("--csv-style", v,
                                  {{{"rfc4180", CsvStyle::Rfc4180}, {"ru", CsvStyle::Ru}}},
                                  p.o.csv_style, e);
     }},
    {"plots", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Named("--plots", "a directory", v, p.o.plots_dir, e);
     }},
    {"image-format", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Choose<ImageFormat, 3>(
           "--image-format", v,
           {{{"svg", ImageFormat::Svg}, {"png", ImageFormat::Png}, {"pdf", ImageFormat::Pdf}}},
           p.o.image_format, e);
     }},
    {"dpi", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       int dpi = 0;
       const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), dpi);
       // from_chars stops at the first character it cannot use, so the end must be compared:
       // "150x" reads as 150 but is refused. A leading plus sign and a number too large for int
       // are refused as well.
       if (ec != std::errc{} || end != v.data() + v.size() || dpi < 36 || dpi > 1200) {
         e.message = "--dpi: '" + v + "' is not a whole number from 36 to 1200";
         return false;
       }
       p.o.dpi = dpi;
       return true;
     }},
    {"report", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Named("--report", "a file name", v, p.o.report_file, e);
     }},
    {"beta", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return ReadBetas(v, p.o.beta_rows, e);
     }},
    {"batch", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Named("--batch", "a file name", v, p.o.batch_file, e);
     }},
    {"out", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Named("--out", "a directory", v, p.o.out_dir, e);
     }},
    {"help", false, [](Parsing& p, const std::string&, ParseError&) { return p.o.help = true; }},
    {"version", false,
     [](Parsing& p, const std::string&, ParseError&) { return p.o.version = true; }},
};

// Each its own code: glibc takes options alike in every field for one,
// and would read "--z" as --z1.
constexpr int kFirstCode = 256;

// getopt_long's table of kOptions, ended by a row of zeros.
std::vector<option> LongOptions() {
  std::vector<option> long_options;
  long_options.reserve(std::size(kOptions) + 1);
  for (const auto& entry : kOptions) {
    const int code = kFirstCode + static_cast<int>(long_options.size());
    long_options.push_back(
        {entry.name, entry.takes_value ? required_argument : no_argument, nullptr, code});
  }
  long_options.push_back({nullptr, 0, nullptr, 0});
  return long_options;
}

// The words as getopt_long takes them: the program's name first, a null
// after the last, each pointing into `words`.
struct Argv {
  // All words are in place before the first pointer is taken: adding one later could move the
  // strings and leave the pointers dangling. The words are copies because getopt_long wants
  // pointers to writable characters.
  explicit Argv(const std::vector<std::string>& args) : words{"threephase-report"} {
    words.insert(words.end(), args.begin(), args.end());
    pointers.reserve(words.size() + 1);
    for (auto& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
  }
  // A copy's pointers would still lead into the words of the object it was copied from.
  Argv(const Argv&) = delete;
  Argv& operator=(const Argv&) = delete;
  int count() const { return static_cast<int>(words.size()); }

  std::vector<std::string> words;
  std::vector<char*> pointers;
};

// Why getopt_long refused `word`: a prefix of more than one option, a
// value for an option that takes none, or no option at all.
std::string RefusedWord(const std::string& word) {
  // getopt_long reports each of these cases with the same '?', so the prefix match is repeated
  // here to tell them apart. "--z" matches two names and gives "ambiguous option '--z': it could
  // be --z1, --z2"; "--he=1" matches one and gives "--help: takes no value".
  const std::string name = word.substr(0, word.find('='));
  std::string matches;
  int count = 0;
  for (const auto& entry : kOptions) {
    const std::string full = std::string("--") + entry.name;
    // The length test leaves out a bare "--", as cut from "--=x", which is a prefix of every
    // option and would otherwise be called ambiguous.
    if (name.size() > 2 && full.rfind(name, 0) == 0) {
      if (count++ > 0) matches += ", ";
      matches += full;
    }
  }
  if (count > 1) return "ambiguous option '" + name + "': it could be " + matches;
  if (count == 1 && word.find('=') != std::string::npos) return matches + ": takes no value";
  return "unknown argument '" + (word.rfind("--", 0) == 0 ? name : word) + "'";
}

// What getopt_long returned for `word`: an option with its value, or the
// reason it took none.
bool TakeOption(int code, const std::string& word, const char* value, Parsing& p,
                ParseError& error) {
  // This code comes from the short -h; the long --help arrives through the table like the other
  // names. Both set the same flag and note the same name.
  if (code == 'h') {
    p.o.help = true;
    p.given.insert("help");
    return true;
  }
  // getopt_long returns ':' for a missing value, and not '?', because its option string has a
  // colon right after the "+".
  if (code == ':') {
    error.message = word.substr(0, word.find('=')) + ": a value is missing";
    return false;
  }
  if (code == '?') {
    error.message = RefusedWord(word);
    return false;
  }
  // What is left after the three character codes is a table code, so the subtraction stays within
  // kOptions.
  const OptionEntry& entry = kOptions[code - kFirstCode];
  p.given.insert(entry.name);
  // The value pointer is null for an option that takes none, and a std::string must not be built
  // from null.
  return entry.handle(p, value ? value : "", error);
}

// getopt_long, quiet, so that every message is this program's own.
bool ReadSyntax(const std::vector<std::string>& args, Parsing& p, ParseError& error) {
  // Both the table and the words must outlive the loop: getopt_long reads them on each call, and
  // optarg points into the words.
  const std::vector<option> long_options = LongOptions();
  Argv argv(args);
  optind = 0;  // glibc: start over, as each call reads a new command line
  opterr = 0;
  for (;;) {
    // "+": the first word that is no option ends them, as "--" does.
    const int c =
        getopt_long(argv.count(), argv.pointers.data(), "+:h", long_options.data(), nullptr);
    if (c == -1) break;
    // optind is already past what was read, so the word before it is the one at fault when a long
    // option is refused or lacks its value. After "--emf 220" it is "220", but TakeOption uses the
    // word for its error messages only.
    if (!TakeOption(c, argv.pointers[static_cast<size_t>(optind - 1)], optarg, p, error))
      return false;
  }
  // No plain arguments are taken, so a word left over is refused, even one that follows "--".
  if (optind < argv.count()) {
    error.message = "unknown argument '" + argv.words[static_cast<size_t>(optind)] + "'";
    return false;
  }
  return true;
}

// The options that only mean something beside others.
bool CheckCombinations(const Parsing& p, ParseError& error) {
  // The tests go by the names typed, so an option given with its default value still counts.
  auto has = [&p](const char* name) { return p.given.count(name) > 0; };
  const char* const circuit_options[] = {"emf", "line", "neutral", "z1", "z2"};
  struct Conflict {
    const char* option;
    const char* with;
  };
  // The order of the pairs decides which message appears: --emf with both --input and --batch is
  // reported as a conflict with --batch.
  std::vector<Conflict> conflicts;
  for (const char* c : circuit_options) {
    conflicts.push_back({c, "batch"});
    conflicts.push_back({c, "input"});
  }
  for (const char* c : {"input", "plots", "report", "format"}) conflicts.push_back({c, "batch"});
  for (const auto& [option, with] : conflicts) {
    if (has(option) && has(with)) {
      error.message =
          std::string("--") + option + ": not with --" + with +
          (std::string(with) == "batch" ? ", whose file gives the circuits and the outputs"
                                        : ", whose file gives the circuit");
      return false;
    }
  }
  // --batch counts as asking for pictures and for CSV, so the options that shape those are
  // accepted beside it without --plots or --format csv.
  const bool pictures = has("plots") || has("batch");
  const bool csv = p.o.format == Format::Csv || has("batch");
  // The first true row gives the message. --out and --batch each need the other, hence two rows.
  // The --dpi row looks at the chosen format, so --dpi is refused while the format is still the
  // default SVG.
  const std::pair<bool, const char*> needs[] = {
      {has("out") && !has("batch"), "--out: only with --batch, for its folders"},
      {has("batch") && !has("out"), "--batch: --out DIR is needed for the variants' folders"},
      {has("beta") && !pictures && !has("report"),
       "--beta: no diagram is drawn; add --plots DIR or --report FILE"},
      {has("image-format") && !pictures, "--image-format: no picture is written; add --plots DIR"},
      {has("dpi") && p.o.image_format != ImageFormat::Png, "--dpi: only for --image-format png"},
      {has("csv-style") && !csv, "--csv-style: only for --format csv or --batch"},
  };
  for (const auto& [refused, message] : needs) {
    if (refused) {
      error.message = message;
      return false;
    }
  }
  // A batch or input file supplies the circuit, so the source and wire options are demanded only
  // without one. The load options are not demanded here; whether there is a load is for
  // CheckCircuit to judge.
  if (has("batch") || has("input")) return true;
  for (const char* required : {"emf", "line", "neutral"}) {
    if (!has(required)) {
      error.message = std::string("--") + required + " is required";
      return false;
    }
  }
  return true;
}

}  // namespace

// The steps depend on their order: names and values are read first, their combination is judged
// next, and the circuit is looked at last. --help and --version skip the second and third steps,
// so they work without a circuit.
std::optional<Options> ParseArguments(const std::vector<std::string>& args, ParseError& error) {
  Parsing p;
  if (!ReadSyntax(args, p, error)) return std::nullopt;
  // --help and --version answer whatever else stands beside them.
  if (p.o.help || p.o.version) return p.o;
  if (!CheckCombinations(p, error)) return std::nullopt;
  // This waits until all words are read, because the default depends on --report and --batch,
  // which may stand anywhere on the line.
  if (p.given.count("beta") == 0) p.o.beta_rows = DefaultBetaRows(p.o);
  // With a file the circuit here is still all zeros and would be refused by the check below.
  if (!p.o.batch_file.empty() || !p.o.input_file.empty()) return p.o;
  if (!CheckCircuit(p.o.circuit, FieldNames::Options, error)) return std::nullopt;
  return p.o;
}

// Returns positions in the table of factors, not the factors themselves. A report or a batch
// decides the choice even when --plots is given too.
std::vector<int> DefaultBetaRows(const Options& o) {
  if (!o.report_file.empty() || !o.batch_file.empty()) return kReportBetaRows;
  return {3};  // beta = 1
}

// The loss tangent and the value limits are put in from the constants, so the text follows them
// when they change. The other defaults, such as 150 dpi and the factors for --beta, are typed out
// and must be kept in step with Options and DefaultBetaRows.
std::string UsageText() {
  return "Usage: threephase-report --emf E --line R,X --neutral R,X\n"
         "                         [--z1 R,Xc,XL,Rint] [--z2 R,Xc,XL,Rint] [OUTPUT...]\n"
         "       threephase-report --input FILE.json [OUTPUT...]\n"
         "       threephase-report --batch VARIANTS.csv --out DIR [--beta LIST|all]\n"
         "                         [--image-format F] [--dpi N] [--csv-style STYLE]\n"
         "\n"
         "Solves the unbalanced three-phase circuit of threephase for its twelve\n"
         "load factors and writes the tables (text, CSV or JSON) to standard output;\n"
         "the curves against the load factor and the vector diagrams as pictures,\n"
         "and a printable HTML report, on request.\n"
         "\n"
         "  --emf E            phase EMF of the source, V\n"
         "  --line R,X         resistance and reactance of one line wire, ohm\n"
         "  --neutral R,X      resistance and reactance of the neutral wire, ohm\n"
         "  --z1, --z2 R,Xc,XL,Rint\n"
         "                     the two parallel load circuits: resistor, capacitor\n"
         "                     (loss tangent " +
         FloatText(static_cast<float>(model::CAP_LOSS_TANGENT)) +
         "), inductor and its internal\n"
         "                     resistance, ohm; a circuit left out or all 0 is absent\n"
         "  --input FILE       the circuit from JSON: the \"inputs\" of --format json\n"
         "\n"
         "Output:\n"
         "  --format FORMAT    text (default), csv or json\n"
         "  --csv-style STYLE  rfc4180 (default: ',' and a decimal point) or ru\n"
         "                     (';', a decimal comma and a UTF-8 byte-order mark)\n"
         "  --plots DIR        write the curves and the diagrams into DIR\n"
         "  --image-format F   svg (default), png or pdf\n"
         "  --dpi N            resolution of PNG pictures (default 150)\n"
         "  --report FILE      one printable HTML file with tables and diagrams\n"
         "  --beta LIST        load factors for the vector diagrams, e.g. 1,10, or\n"
         "                     all; 0 stands for the first factor, 1e-10 (default 1,\n"
         "                     or 0,1,10 with --report or --batch)\n"
         "  --batch FILE       one circuit per CSV row: columns variant, emf, line,\n"
         "                     neutral, z1, z2 (the values as the options take them)\n"
         "  --out DIR          for --batch: a folder per variant with its tables,\n"
         "                     pictures and report, and DIR/index.html linking them\n"
         "  -h, --help, --version\n"
         "\n"
         "Every value is 0 or lies from " +
         FloatText(static_cast<float>(kMinNonZero)) + " to " +
         FloatText(static_cast<float>(model::MAX_CELL_VALUE)) +
         ", as in the program's entry\n"
         "forms; the five source and wire values must not be 0. Exit status: 0 done,\n"
         "1 an output could not be written or a batch row failed, 2 refused input.\n"
         "The manual page tells more: man threephase-report.\n";
}

}  // namespace report
