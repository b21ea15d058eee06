/*
 * Turns the command line into a checked Options, or into one message saying why not. ReadSyntax
 * drives getopt_long, TakeOption maps its codes back to rows of kOptions, and the row's handler
 * parses the value into a shared Parsing, which also records which options appeared.
 * CheckCombinations then applies the rules between options to that record. The defaults that
 * depend on other options come after it, and last, for a circuit typed as options, CheckCircuit.
 * Opt, kOptions and the getopt codes share one order, so an option is added at the same place in
 * the enum and the table.
 */
#include "report/cli/options.h"

#include <getopt.h>

#include <array>
#include <bitset>
#include <charconv>
#include <iterator>

#include "base/text_escape.h"
#include "model/circuit_data.h"
#include "model/circuit_rules.h"
#include "report/cli/variants.h"
#include "report/core/html_report.h"
#include "report/core/number_text.h"

namespace report {
namespace {

// Every option, in the order of kOptions.
enum class Opt {
  // An enumerator's number is its row in kOptions and its bit in Parsing::given.
  Emf,
  Line,
  Neutral,
  Z1,
  Z2,
  Input,
  Format,
  CsvStyle,
  Plots,
  ImageFormat,
  Dpi,
  Report,
  Beta,
  Working,
  Batch,
  Out,
  Student,
  Group,
  Variant,
  Check,
  Template,
  MakeVariants,
  Seed,
  Help,
  Version,
};
// Version has to stay last: it is number 24, which makes 25 options. An enumerator put after it
// would not be counted.
constexpr size_t kOptionCount = static_cast<size_t>(Opt::Version) + 1;

// What the options said, before the rules that tie them together.
struct Parsing {
  Options options;
  // Options alone cannot tell a default from the same value typed out. With this record "--format
  // text" still conflicts with --working, though text is the default.
  std::bitset<kOptionCount> given;
  bool has(Opt id) const { return given.test(static_cast<size_t>(id)); }
  void take(Opt id) { given.set(static_cast<size_t>(id)); }
};

bool ReadBetas(const std::string& text, std::vector<int>& rows, ParseError& error) {
  // A later --beta replaces an earlier one instead of adding to it.
  rows.clear();
  if (text == "all") {
    for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) rows.push_back(k);
    return true;
  }
  // A factor given twice is drawn once, however long the list.
  std::array<bool, model::LOAD_FACTOR_COUNT + 1> seen{};
  // Rows count from 1 and keep the order typed: "10,1,10" gives {12, 3}. Place 0 of `seen` is not
  // used.
  for (const auto& part : SplitCommas(text)) {
    const auto v = ParseNumber(part);
    int found = 0;
    // A part that is no number skips the loop, so it gets the same message as a number that is no
    // load factor.
    for (int k = 1; v && k <= model::LOAD_FACTOR_COUNT; ++k) {
      // The number is narrowed to float before it is compared. A plain 0 is taken for the first
      // factor, which is 1e-10.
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

// Compares exactly, case included, and writes `out` on a match alone. The names passed over are
// gathered on the way, so the list is complete by the time nothing has matched.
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
  // "--out=" reaches this with an empty value. It has to be refused, because an empty name in
  // Options means that the option was not given.
  out = value;
  if (value.empty()) error.message = std::string(option) + ": " + what + " is needed";
  return !value.empty();
}

// A name for the report's title block: printable UTF-8 of a line's length.
bool Whose(const char* option, const std::string& value, std::string& out, ParseError& error) {
  out = value;
  std::string_view rest = value;
  // The limit is in bytes: a Cyrillic letter takes two in UTF-8, so 100 of them fill it.
  bool printable = !value.empty() && value.size() <= 200;
  while (printable && !rest.empty()) {
    const auto c = static_cast<unsigned char>(rest[0]);
    // For ASCII the test itself is the length: 1 for a printable character, 0 for a control
    // character or DEL. A length of 0 ends the loop as not printable.
    const size_t len = c < 0x80 ? (c >= 0x20 && c != 0x7F) : platform::Utf8Length(rest);
    // U+0080..U+009F are control characters too.
    printable = len > 0 && !(len == 2 && c == 0xC2 && static_cast<unsigned char>(rest[1]) < 0xA0);
    // Nothing is removed once a character is refused; `printable` is false then and stops the
    // loop.
    rest.remove_prefix(printable ? len : 0);
  }
  if (!printable) {
    error.message = std::string(option) + ": '" + value +
                    "' is not a name of 1 to 200 bytes of printable UTF-8";
  }
  return printable;
}

using Handler = bool (*)(Parsing&, const std::string& value, ParseError&);

// A row of kOptions. The handlers are lambdas without captures, so they convert to plain function
// pointers and the table can be constexpr; what they need comes through Parsing.
struct OptionEntry {
  Opt id;
  const char* name;
  // Decides between required_argument and no_argument in LongOptions. A handler without a value is
  // called with "".
  bool takes_value;
  Handler handle;
};

// Every option and what it does with its value. getopt_long reads the
// syntax ("--opt value", "--opt=value", prefixes, "--") from this table.
constexpr OptionEntry kOptions[] = {
    {Opt::Emf, "emf", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       // ReadList fills an array, so the single value passes through one of length 1.
       std::array<float, 1> emf{};
       const bool ok = ReadList("--emf", kEmfNames, v, emf, e);
       p.options.circuit.emf = emf[0];
       return ok;
     }},
    {Opt::Line, "line", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return ReadList("--line", kWireNames, v, p.options.circuit.line, e);
     }},
    {Opt::Neutral, "neutral", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return ReadList("--neutral", kWireNames, v, p.options.circuit.neutral, e);
     }},
    {Opt::Z1, "z1", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return ReadList("--z1", kBranchNames, v, p.options.circuit.z1, e);
     }},
    {Opt::Z2, "z2", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return ReadList("--z2", kBranchNames, v, p.options.circuit.z2, e);
     }},
    {Opt::Input, "input", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Named("--input", "a file name", v, p.options.input_file, e);
     }},
    {Opt::Format, "format", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       // The type and the count are spelled out because they cannot be deduced from a braced list;
       // a new format needs the 3 raised.
       return Choose<Format, 3>(
           "--format", v, {{{"text", Format::Text}, {"csv", Format::Csv}, {"json", Format::Json}}},
           p.options.format, e);
     }},
    {Opt::CsvStyle, "csv-style", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Choose<CsvStyle, 2>("--csv-style", v,
                                  {{{"rfc4180", CsvStyle::Rfc4180}, {"ru", CsvStyle::Ru}}},
                                  p.options.csv_style, e);
     }},
    {Opt::Plots, "plots", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Named("--plots", "a directory", v, p.options.plots_dir, e);
     }},
    {Opt::ImageFormat, "image-format", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Choose<ImageFormat, 3>(
           "--image-format", v,
           {{{"svg", ImageFormat::Svg}, {"png", ImageFormat::Png}, {"pdf", ImageFormat::Pdf}}},
           p.options.image_format, e);
     }},
    {Opt::Dpi, "dpi", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       int dpi = 0;
       const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), dpi);
       // from_chars stops at the first character that does not fit, so `end` must have reached the
       // end of the value: "150dpi" is refused although 150 was read. It takes no leading "+", and
       // a number too large for an int sets `ec`.
       if (ec != std::errc{} || end != v.data() + v.size() || dpi < 36 || dpi > 1200) {
         e.message = "--dpi: '" + v + "' is not a whole number from 36 to 1200";
         return false;
       }
       p.options.dpi = dpi;
       return true;
     }},
    {Opt::Report, "report", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Named("--report", "a file name", v, p.options.report_file, e);
     }},
    {Opt::Beta, "beta", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return ReadBetas(v, p.options.beta_rows, e);
     }},
    {Opt::Working, "working", false,
     [](Parsing&, const std::string&, ParseError&) { return true; }},
    {Opt::Batch, "batch", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Named("--batch", "a file name", v, p.options.batch_file, e);
     }},
    {Opt::Out, "out", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Named("--out", "a directory", v, p.options.out_dir, e);
     }},
    {Opt::Student, "student", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Whose("--student", v, p.options.student, e);
     }},
    {Opt::Group, "group", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Whose("--group", v, p.options.group, e);
     }},
    {Opt::Variant, "variant", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Whose("--variant", v, p.options.variant, e);
     }},
    {Opt::Check, "check", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       return Named("--check", "a file or a folder", v, p.options.check_file, e);
     }},
    {Opt::Template, "template", false,
     [](Parsing& p, const std::string&, ParseError&) { return p.options.make_template = true; }},
    {Opt::MakeVariants, "make-variants", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       int n = 0;
       const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
       // Checked as --dpi is. The lower limit of 1 matters beyond the message: main and
       // ParseArguments take 0 to mean that the option was not given.
       if (ec != std::errc{} || end != v.data() + v.size() || n < 1 || n > kMaxVariants) {
         e.message = "--make-variants: '" + v + "' is not a whole number from 1 to " +
                     std::to_string(kMaxVariants);
         return false;
       }
       p.options.make_variants = n;
       return true;
     }},
    {Opt::Seed, "seed", true,
     [](Parsing& p, const std::string& v, ParseError& e) {
       // Parsed straight into the options. For "12abc" it has already stored 12 when the check on
       // `end` refuses it, but a refusal makes ParseArguments return nullopt, so that number goes
       // nowhere.
       const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), p.options.seed);
       if (ec != std::errc{} || end != v.data() + v.size() || v.empty()) {
         e.message = "--seed: '" + v + "' is not a whole number from 0 to 18446744073709551615";
         return false;
       }
       return true;
     }},
    {Opt::Help, "help", false,
     [](Parsing& p, const std::string&, ParseError&) { return p.options.help = true; }},
    {Opt::Version, "version", false,
     [](Parsing& p, const std::string&, ParseError&) { return p.options.version = true; }},
};

// An option's entry is found by its place, so the table keeps the order of Opt.
constexpr bool InOptOrder() {
  for (size_t i = 0; i < std::size(kOptions); ++i) {
    if (static_cast<size_t>(kOptions[i].id) != i) return false;
  }
  // A row left out at the end would pass the loop, so the number of rows is compared too.
  return std::size(kOptions) == kOptionCount;
}
// Stops the build on a misplaced row, which would otherwise make Dashed name the wrong option in a
// message.
static_assert(InOptOrder());

// "--name", as the messages quote an option.
std::string Dashed(Opt id) { return std::string("--") + kOptions[static_cast<size_t>(id)].name; }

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
  explicit Argv(const std::vector<std::string>& args) : words{"threephase-report"} {
    // All the words are in place before a pointer is taken. Growing the vector later would move
    // the strings, and the pointers to them would dangle.
    words.insert(words.end(), args.begin(), args.end());
    pointers.reserve(words.size() + 1);
    for (auto& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
  }
  // A copy would have its own words but pointers into those of the original.
  Argv(const Argv&) = delete;
  Argv& operator=(const Argv&) = delete;
  // The argc for getopt_long: it counts the program's name but not the closing null.
  int count() const { return static_cast<int>(words.size()); }

  std::vector<std::string> words;
  std::vector<char*> pointers;
};

// Why getopt_long refused `word`: a prefix of more than one option, a
// value for an option that takes none, or no option at all.
std::string RefusedWord(const std::string& word) {
  // For "--z=1,2" the name is "--z", which begins both --z1 and --z2 and so is reported as
  // ambiguous.
  const std::string name = word.substr(0, word.find('='));
  std::string matches;
  int count = 0;
  for (const auto& entry : kOptions) {
    const std::string full = std::string("--") + entry.name;
    // Without the length test a bare "--" would count as a prefix of the whole table.
    if (name.size() > 2 && full.rfind(name, 0) == 0) {
      if (count++ > 0) matches += ", ";
      matches += full;
    }
  }
  if (count > 1) return "ambiguous option '" + name + "': it could be " + matches;
  // A single match refused with a '=' must be an option that takes no value. The message gives its
  // full name even for a prefix: "--wor=1" yields "--working: takes no value".
  if (count == 1 && word.find('=') != std::string::npos) return matches + ": takes no value";
  // A long option is quoted without its value, a word such as "-x" as it stands.
  return "unknown argument '" + (word.rfind("--", 0) == 0 ? name : word) + "'";
}

// What getopt_long returned for `word`: an option with its value, or the
// reason it took none.
bool TakeOption(int code, const std::string& word, const char* value, Parsing& p,
                ParseError& error) {
  // The short -h has no row in kOptions, as it comes from the "h" in the option string, so this
  // repeats what the handler of --help does.
  if (code == 'h') {
    p.options.help = true;
    p.take(Opt::Help);
    return true;
  }
  // The ':' after the '+' in the option string makes getopt_long return this for a missing value;
  // without it that case would come as '?' and be reported as an unknown argument.
  if (code == ':') {
    error.message = word.substr(0, word.find('=')) + ": a value is missing";
    return false;
  }
  if (code == '?') {
    error.message = RefusedWord(word);
    return false;
  }
  // What is left are the codes LongOptions gave out, from 256 up, so they cannot clash with the
  // characters tested above and the index falls within the table.
  const OptionEntry& entry = kOptions[code - kFirstCode];
  p.take(entry.id);
  // optarg is null for an option without a value, and a std::string must not be built from a null
  // pointer.
  return entry.handle(p, value ? value : "", error);
}

// getopt_long, quiet, so that every message is this program's own.
bool ReadSyntax(const std::vector<std::string>& args, Parsing& p, ParseError& error) {
  const std::vector<option> long_options = LongOptions();
  // Holds the strings that optarg and the words point into, so it has to outlive the loop.
  Argv argv(args);
  optind = 0;  // glibc: start over, as each call reads a new command line
  opterr = 0;
  for (;;) {
    // "+": the first word that is no option ends them, as "--" does.
    const int c =
        getopt_long(argv.count(), argv.pointers.data(), "+:h", long_options.data(), nullptr);
    if (c == -1) break;
    // optind is already at the next word. After "--emf 220" the word before it is the value, not
    // the option, but TakeOption looks at the word only for ':' and '?', where it is the one
    // refused.
    if (!TakeOption(c, argv.pointers[static_cast<size_t>(optind - 1)], optarg, p, error))
      return false;
  }
  // The program takes no plain arguments, so a word that ended the options is refused, as is one
  // after "--".
  if (optind < argv.count()) {
    error.message = "unknown argument '" + argv.words[static_cast<size_t>(optind)] + "'";
    return false;
  }
  return true;
}

// Why an option cannot stand beside `with`, as the message goes on.
const char* WhyNotWith(Opt with) {
  // Chosen by the second option of a Conflict. The default is the text for --input, so another
  // option used as `with` needs a case of its own here.
  switch (with) {
    case Opt::Batch:
      return ", whose file gives the circuits and the outputs";
    case Opt::Format:
      return ", which is for the tables; the steps are text";
    case Opt::Check:
      return ", which writes the checked values and no tables";
    case Opt::MakeVariants:
      return ", which makes the circuits of a class file";
    case Opt::Template:
      return ", which writes a blank table to fill";
    default:
      return ", whose file gives the circuit";
  }
}

// An option refused beside another, which gives what it would.
bool CheckConflicts(const Parsing& p, ParseError& error) {
  auto has = [&p](Opt id) { return p.has(id); };
  struct Conflict {
    Opt option;
    Opt with;
  };
  // The order counts: the first pair found on the command line gives the message, and the rest go
  // unmentioned.
  std::vector<Conflict> conflicts;
  for (const Opt c : {Opt::Emf, Opt::Line, Opt::Neutral, Opt::Z1, Opt::Z2}) {
    conflicts.push_back({c, Opt::Batch});
    conflicts.push_back({c, Opt::Input});
  }
  // With --check, --batch is the class whose variant is checked.
  for (const Opt c : {Opt::Input, Opt::Plots, Opt::Report, Opt::Format, Opt::Variant}) {
    // So --batch with --variant is refused in a batch run and accepted beside --check, where the
    // variant picks the row.
    if (!has(Opt::Check)) conflicts.push_back({c, Opt::Batch});
  }
  for (const Opt c : {Opt::Student, Opt::Group, Opt::Working}) conflicts.push_back({c, Opt::Batch});
  for (const Opt c : {Opt::Plots, Opt::Format, Opt::Out, Opt::Beta, Opt::Template, Opt::Working}) {
    conflicts.push_back({c, Opt::Check});
  }
  conflicts.push_back({Opt::Working, Opt::Template});
  // --make-variants writes a class file and reads none.
  for (const Opt c :
       {Opt::Emf, Opt::Line, Opt::Neutral, Opt::Z1, Opt::Z2, Opt::Input, Opt::Format, Opt::Plots,
        Opt::Report, Opt::Batch, Opt::Check, Opt::Template, Opt::Working}) {
    conflicts.push_back({c, Opt::MakeVariants});
  }
  // The steps are text of their own on standard output.
  conflicts.push_back({Opt::Working, Opt::Format});
  for (const auto& [option, with] : conflicts) {
    if (has(option) && has(with)) {
      // Reads, for example, "--emf: not with --input, whose file gives the circuit".
      error.message = Dashed(option) + ": not with " + Dashed(with) + WhyNotWith(with);
      return false;
    }
  }
  return true;
}

// The options that only mean something beside others.
bool CheckCombinations(const Parsing& p, ParseError& error) {
  auto has = [&p](Opt id) { return p.has(id); };
  // Comes first, so that a contradiction is reported as such and not as a missing companion
  // option.
  if (!CheckConflicts(p, error)) return false;
  // A batch run draws pictures without being asked for --plots.
  const bool pictures = has(Opt::Plots) || has(Opt::Batch);
  // Goes by the value of --format, not by its presence, since "--format json" gives no CSV.
  const bool csv = p.options.format == Format::Csv || has(Opt::Batch) || has(Opt::Template);
  const bool batch_run = has(Opt::Batch) && !has(Opt::Check);
  // Each row holds the condition under which an option is refused and its message. The conditions
  // are all worked out here, and the loop below reports the first that is true.
  const std::pair<bool, const char*> needs[] = {
      {has(Opt::Out) && !batch_run && !has(Opt::MakeVariants),
       "--out: only with --batch, for its folders, or --make-variants, for its file"},
      {has(Opt::Seed) && !has(Opt::MakeVariants), "--seed: only with --make-variants"},
      {batch_run && !has(Opt::Out), "--batch: --out DIR is needed for the variants' folders"},
      {has(Opt::Beta) && !pictures && !has(Opt::Report) && !has(Opt::Working),
       "--beta: no diagram is drawn; add --plots DIR or --report FILE"},
      {has(Opt::Working) && has(Opt::Beta) && p.options.beta_rows.size() != 1,
       "--working: the steps are for one load factor; give one with --beta, e.g. --beta 1"},
      {has(Opt::ImageFormat) && !pictures,
       "--image-format: no picture is written; add --plots DIR"},
      {has(Opt::Dpi) && p.options.image_format != ImageFormat::Png,
       "--dpi: only for --image-format png"},
      {has(Opt::CsvStyle) && !csv, "--csv-style: only for --format csv, --batch or --template"},
      {(has(Opt::Student) || has(Opt::Group) || (has(Opt::Variant) && !has(Opt::Batch))) &&
           !has(Opt::Report),
       "--student, --group, --variant: they head the report; add --report FILE"},
  };
  for (const auto& [refused, message] : needs) {
    if (refused) {
      error.message = message;
      return false;
    }
  }
  // These take the circuit from a file, make it up or need none, so the options for it are not
  // asked for. --check alone is not among them: without --batch or --input it compares against a
  // circuit typed as options.
  if (has(Opt::Batch) || has(Opt::Input) || has(Opt::Template) || has(Opt::MakeVariants))
    return true;
  // --z1 and --z2 are not required, as a load circuit left out is absent.
  for (const Opt required : {Opt::Emf, Opt::Line, Opt::Neutral}) {
    if (!has(required)) {
      error.message = Dashed(required) + " is required";
      return false;
    }
  }
  return true;
}

}  // namespace

// Each step relies on the one before it: the combinations need the full record of options, and the
// defaults need combinations already accepted.
std::optional<Options> ParseArguments(const std::vector<std::string>& args, ParseError& error) {
  Parsing p;
  if (!ReadSyntax(args, p, error)) return std::nullopt;
  // --help and --version answer whatever else stands beside them.
  if (p.options.help || p.options.version) return p.options;
  if (!CheckCombinations(p, error)) return std::nullopt;
  // Tells a typed --seed 0 from no seed at all, which the number by itself could not.
  p.options.seed_given = p.has(Opt::Seed);
  // Has to wait until the whole line is read, since the default depends on --report and --batch,
  // which may come after any other option.
  if (!p.has(Opt::Beta)) p.options.beta_rows = DefaultBetaRows(p.options);
  // beta_rows[0] exists and is the only row, because CheckCombinations refused any other number
  // beside --working. Without --beta the default rows are not used, as with --report they may be
  // several; row 3 is β = 1.
  if (p.has(Opt::Working)) p.options.working_row = p.has(Opt::Beta) ? p.options.beta_rows[0] : 3;
  // The circuit in the options was not typed for these runs, so there is nothing to check in it
  // yet.
  if (!p.options.batch_file.empty() || !p.options.input_file.empty() || p.options.make_template ||
      p.options.make_variants > 0)
    return p.options;
  if (!CheckCircuit(p.options.circuit, FieldNames::Options, error)) return std::nullopt;
  return p.options;
}

std::vector<int> DefaultBetaRows(const Options& options) {
  // The usage text states these defaults in words, as 0,1,10 and 1, and has to be changed along
  // with them.
  if (!options.report_file.empty() || !options.batch_file.empty()) return kReportBetaRows;
  return {3};  // beta = 1
}

std::string UsageText() {
  // The loss tangent and the limits on values are put in from their constants and follow them by
  // themselves. Other figures, such as the 150 dpi default, are plain text and must be kept in
  // step by hand.
  return "Usage: threephase-report --emf E --line R,X --neutral R,X\n"
         "                         [--z1 R,Xc,XL,Rint] [--z2 R,Xc,XL,Rint] [OUTPUT...]\n"
         "       threephase-report --input FILE.json [OUTPUT...]\n"
         "       threephase-report --batch VARIANTS.csv --out DIR [--beta LIST|all]\n"
         "                         [--image-format F] [--dpi N] [--csv-style STYLE]\n"
         "       threephase-report --check FILE|DIR [CIRCUIT | --batch VARIANTS.csv\n"
         "                         [--variant NAME]] [--report FILE]\n"
         "       threephase-report --template [--csv-style STYLE]\n"
         "       threephase-report --make-variants N [--seed S] [--out FILE]\n"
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
         "  --working          the solution of one load factor step by step instead\n"
         "                     of the tables (β = 1, or the one --beta gives)\n"
         "  --batch FILE       one circuit per CSV row: columns variant, student, group,\n"
         "                     emf, line_R, line_X, neutral_R, neutral_X, z1_R, z1_Xc,\n"
         "                     z1_XL, z1_Rint, z2_R ... z2_Rint (or the packed line,\n"
         "                     neutral, z1, z2, the values as the options take them)\n"
         "  --out DIR          for --batch: a folder per variant with its tables,\n"
         "                     pictures and report, DIR/index.html linking them, and\n"
         "                     the key for the class, DIR/key.csv, key.ru.csv, key.xlsx\n"
         "  --student NAME, --group NAME, --variant NAME\n"
         "                     whose report it is: its title block and its name\n"
         "\n"
         "Checking:\n"
         "  --check FILE       a student's table in the layout of --format csv against\n"
         "                     the circuit (or --batch CLASS.csv --variant NAME); each\n"
         "                     value right, wrong or missing, and --report FILE as a\n"
         "                     page; a folder of VARIANT.csv files against --batch\n"
         "  --template         the blank table to fill in for --check\n"
         "\n"
         "Variants:\n"
         "  --make-variants N  a class file of N distinct, solvable variants a student\n"
         "                     can type, to --out FILE or standard output\n"
         "  --seed S           the same class from the same S (default: from the clock,\n"
         "                     told on standard error)\n"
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
