// The command line's syntax and the rules that tie options together.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "report/cli/options.h"

namespace {

using report::Options;

// Splits at blanks and line breaks, so it cannot make an empty argument or one with a blank in it;
// tests that need one push it on afterwards. No program name comes first, as ParseArguments takes
// the arguments alone.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A complete circuit with Z2 left out. The blank at the end lets a test append further options
// directly.
const std::string kCircuit = "--emf 100 --line 1,1 --neutral 2,1 --z1 10,0,0,0 ";

struct Accepted {
  std::string args;
  std::function<bool(const Options&)> holds;
  const char* what;
};

TEST(ReportSyntax, EveryWayOfWritingAnOptionIsRead) {
  // beta_rows holds row numbers of the load factor table, counted from 1, not the factors
  // themselves: 0 is row 1, 1 is row 3 and 10 is row 12. So 10,0,10,1,0 becomes 12, 1, 3: a factor
  // keeps the place where it first appears.
  const Accepted cases[] = {
      {"--emf=100 --line=1,1 --neutral=2,1 --z1=10,0,0,0",
       [](const Options& o) { return o.circuit.emf == 100 && o.circuit.z1[0] == 10; },
       "--opt=value"},
      {"--em 100 --li 1,1 --neu=2,1 --z1 10,0,0,0 --form csv --csv ru",
       [](const Options& o) {
         // --csv is enough for --csv-style as long as no other option begins that way. A new
         // option with the same beginning would make the prefix ambiguous and break command lines
         // like this one.
         return o.circuit.neutral[0] == 2 && o.format == report::Format::Csv &&
                o.csv_style == report::CsvStyle::Ru;
       },
       "unambiguous prefixes"},
      {kCircuit + "--", [](const Options& o) { return o.circuit.emf == 100; },
       "-- ends the options"},
      {"-h", [](const Options& o) { return o.help; }, "-h"},
      {"--he", [](const Options& o) { return o.help; }, "--help by a prefix"},
      {"--vers", [](const Options& o) { return o.version; }, "--version by a prefix"},
      {kCircuit + "--emf 200", [](const Options& o) { return o.circuit.emf == 200; },
       "the last one counts"},
      {"--emf 100 --line 1,1 --neutral 2,1 --z2 0,0,5,0",
       [](const Options& o) { return o.circuit.z2[2] == 5 && o.circuit.z1[0] == 0; },
       "a coil alone in Z2"},
      {kCircuit + "--plots d", [](const Options& o) { return o.beta_rows == std::vector<int>{3}; },
       "diagrams default to beta 1"},
      {kCircuit + "--report r.html",
       [](const Options& o) {
         return o.beta_rows == std::vector<int>{1, 3, 12};
       },
       "a report defaults to beta 0, 1 and 10"},
      {kCircuit + "--plots d --beta 10,0,10,1,0",
       [](const Options& o) {
         return o.beta_rows == std::vector<int>{12, 1, 3};
       },
       "repeated factors are taken once, in the order given"},
      {kCircuit + "--plots d --image-format png --dpi 300",
       [](const Options& o) { return o.image_format == report::ImageFormat::Png && o.dpi == 300; },
       "--dpi"},
      {"--input circuit.json --report r.html",
       [](const Options& o) { return o.input_file == "circuit.json"; },
       "--input needs no circuit options"},
      {kCircuit + "--report r.html --student Иванов --group ЭЛ-21 --variant 7",
       [](const Options& o) {
         return o.student == "Иванов" && o.group == "ЭЛ-21" && o.variant == "7";
       },
       "whose report"},
      {"--template --csv-style ru",
       [](const Options& o) { return o.make_template && o.csv_style == report::CsvStyle::Ru; },
       "--template needs no circuit"},
      {"--check a.csv --batch v.csv --variant 7 --report r.html",
       [](const Options& o) {
         // --variant has two uses: beside --student it heads the report, and with --check and
         // --batch together it tells which of the class's variants to check against. With --batch
         // and no --check it is refused, as the next test shows.
         return o.check_file == "a.csv" && o.batch_file == "v.csv" && o.variant == "7";
       },
       "--check against a class's variant, with no --out"},
      {kCircuit + "--check a.csv --report r.html --student Иванов",
       [](const Options& o) { return o.check_file == "a.csv" && o.student == "Иванов"; },
       "--check against the options' circuit"},
      {"--batch v.csv --out d --image-format pdf --csv-style ru --beta all",
       [](const Options& o) {
         return o.batch_file == "v.csv" && o.out_dir == "d" && o.beta_rows.size() == 12;
       },
       "--batch"},
  };
  for (const auto& c : cases) {
    report::ParseError error;
    const auto o = report::ParseArguments(Words(c.args), error);
    // Stops the test at the first refusal, since the check below reads the options through *o and
    // there would be none.
    ASSERT_TRUE(o.has_value()) << c.what << ": " << error.message;
    EXPECT_TRUE(c.holds(*o)) << c.what << ": " << c.args;
  }
}

struct Refused {
  std::string args;
  std::string message;  // the whole message, or its beginning when it ends in "..."
};

TEST(ReportSyntax, EachMistakeIsNamed) {
  // An unknown argument is named even when -h follows it, and ranges come before the rule that
  // Rint needs XL, so 0,0,0,0.0009 gets the message on the smallest value. --emf= is an empty
  // value, not a missing one, and fails as a number. Among the last cases, single precision would
  // turn 999.00001 into 999 and 1e-50 into 0, and even a double turns 1e-400 into 0, so a check
  // after rounding would accept them.
  const Refused cases[] = {
      {"--z 1", "ambiguous option '--z': it could be --z1, --z2"},
      {kCircuit + "--b 1", "ambiguous option '--b': it could be --beta, --batch"},
      {"--help=yes", "--help: takes no value"},
      {"--frobnicate -h", "unknown argument '--frobnicate'"},
      {kCircuit + "--plots d --beta 10,all", "--beta: 'all' is not one of the load factors ..."},
      {"-x", "unknown argument '-x'"},
      {kCircuit + "--working --beta 0,1",
       "--working: the steps are for one load factor; give one with --beta, e.g. --beta 1"},
      {kCircuit + "--working --format json",
       "--working: not with --format, which is for the tables; the steps are text"},
      {"--frobnicate=1", "unknown argument '--frobnicate'"},
      {kCircuit + "extra", "unknown argument 'extra'"},
      {kCircuit + "-- --plots d", "unknown argument '--plots'"},
      {"--line 1,1 --emf", "--emf: a value is missing"},
      {"--emf= --line 1,1 --neutral 2,1", "--emf E: '' is not a number"},
      {kCircuit + "--beta 1", "--beta: no diagram is drawn; add --plots DIR or --report FILE"},
      {kCircuit + "--image-format png", "--image-format: no picture is written; add --plots DIR"},
      {kCircuit + "--plots d --image-format bmp",
       "--image-format: 'bmp' is not one of svg, png, pdf"},
      {kCircuit + "--plots d --dpi 300", "--dpi: only for --image-format png"},
      {kCircuit + "--plots d --image-format png --dpi 30",
       "--dpi: '30' is not a whole number from 36 to 1200"},
      {kCircuit + "--plots d --image-format png --dpi 9x",
       "--dpi: '9x' is not a whole number from 36 to 1200"},
      {kCircuit + "--csv-style ru", "--csv-style: only for --format csv, --batch or --template"},
      {kCircuit + "--check a.csv --plots d",
       "--plots: not with --check, which writes the checked values and no tables"},
      {"--check a.csv --template", "--template: not with --check, ..."},
      {"--check a.csv --batch v.csv --variant 7 --student x", "--student: not with --batch, ..."},
      {"--check a.csv", "--emf is required"},
      {"--batch v.csv --out d --variant 7", "--variant: not with --batch, ..."},
      {kCircuit + "--format csv --csv-style excel",
       "--csv-style: 'excel' is not one of rfc4180, ru"},
      {"--batch v.csv", "--batch: --out DIR is needed for the variants' folders"},
      {kCircuit + "--out d",
       "--out: only with --batch, for its folders, or --make-variants, for its file"},
      {"--make-variants 3 --emf 100", "--emf: not with --make-variants, ..."},
      {"--batch v.csv --out d --emf 100",
       "--emf: not with --batch, whose file gives the circuits and the outputs"},
      {"--batch v.csv --out d --report r.html", "--report: not with --batch, ..."},
      {"--batch v.csv --out d --format json", "--format: not with --batch, ..."},
      {"--input c.json --z1 1,0,0,0", "--z1: not with --input, whose file gives the circuit"},
      {kCircuit + "--student Иванов",
       "--student, --group, --variant: they head the report; add --report FILE"},
      {"--batch v.csv --out d --group ЭЛ-21", "--group: not with --batch, ..."},
      {"--report=", "--report: a file name is needed"},
      // Checked as typed, before single precision would round them.
      {kCircuit + "--z2 1e-50,0,0,0", "--z2 R: 1e-50 is below 0.001, the smallest non-zero value"},
      {kCircuit + "--z2 0,1e-400,0,0",
       "--z2 Xc: 1e-400 is below 0.001, the smallest non-zero value"},
      {kCircuit + "--z2 0,-1e-400,0,0", "--z2 Xc: -1e-400 is negative; ..."},
      {"--emf 999.00001 --line 1,1 --neutral 2,1 --z1 1,0,0,0",
       "--emf E: 999.00001 is above 999; ..."},
      {"--emf 1e39 --line 1,1 --neutral 2,1 --z1 1,0,0,0", "--emf E: 1e39 is above 999; ..."},
      {"--emf 1e999 --line 1,1 --neutral 2,1 --z1 1,0,0,0", "--emf E: 1e999 is above 999; ..."},
      {"--emf 100 --line 1,1 --neutral 2,1 --z1 0,0,0,0.0009",
       "--z1 Rint: 0.0009 is below 0.001, ..."},
  };
  for (const auto& c : cases) {
    report::ParseError error;
    const auto o = report::ParseArguments(Words(c.args), error);
    EXPECT_FALSE(o.has_value()) << c.args;
    std::string want = c.message;
    // The size test comes first because size() - 3 would wrap round for a shorter text, and
    // compare would then throw.
    if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0) {
      want.resize(want.size() - 3);
      EXPECT_EQ(error.message.substr(0, want.size()), want) << c.args;
    } else {
      EXPECT_EQ(error.message, want) << c.args;
    }
  }
}

// The limit counts bytes, not letters: a Cyrillic letter takes two, so 200 bytes hold 100 of them.
// Length, control characters and broken UTF-8 are refused with one and the same message. C2 9B is
// valid UTF-8 but a control character; its literal is cut so that the 1 is not read as part of the
// hex escape.
TEST(ReportSyntax, WhoseReportIsPrintableUtf8OfALinesLength) {
  const struct {
    std::string name;
    bool accepted;
  } cases[] = {{"Иванов И. И.", true},
               {std::string(200, 'a'), true},
               {std::string(201, 'a'), false},
               {"", false},
               {"a\x1b[31m", false},
               {"a\nb", false},
               {"\xC2\x9B"
                "1m",
                false},
               {"\xC8\xE2\xE0\xED\xEE\xE2", false}};
  for (const auto& c : cases) {
    report::ParseError error;
    auto args = Words(kCircuit + "--report r.html --student");
    // Added apart from Words, which would drop the empty name and split those with blanks or a
    // line break.
    args.push_back(c.name);
    const auto o = report::ParseArguments(args, error);
    EXPECT_EQ(o.has_value(), c.accepted) << c.name << ": " << error.message;
    if (!c.accepted) {
      EXPECT_EQ(error.message,
                "--student: '" + c.name + "' is not a name of 1 to 200 bytes of printable UTF-8");
    }
  }
}

// 36 and 1200 are themselves accepted, and 35 and 1201 are the nearest whole numbers outside. This
// ties the check to the numbers in the message, so changing one means changing the other.
TEST(ReportSyntax, TheDpiBoundsAreTheOnesTheMessageNames) {
  const struct {
    const char* dpi;
    bool accepted;
  } cases[] = {{"35", false}, {"36", true}, {"1200", true}, {"1201", false}};
  for (const auto& c : cases) {
    report::ParseError error;
    auto args = Words(kCircuit + "--plots d --image-format png --dpi");
    args.emplace_back(c.dpi);
    const auto o = report::ParseArguments(args, error);
    if (c.accepted) {
      EXPECT_TRUE(o && o->dpi == std::stoi(c.dpi)) << c.dpi << ": " << error.message;
    } else {
      EXPECT_FALSE(o) << c.dpi;
      EXPECT_EQ(error.message,
                std::string("--dpi: '") + c.dpi + "' is not a whole number from 36 to 1200");
    }
  }
}

TEST(ReportSyntax, AVeryLongBetaListCostsOneDiagramPerFactor) {
  std::string list = "1";
  // Gives 1,10,1,10 and so on, 60001 factors of which two are different. Repeats have to be
  // dropped, or the same two diagrams would be asked for thousands of times. The result 3, 12
  // follows the order in which the factors first appear.
  for (int i = 0; i < 60000; ++i) list += i % 2 ? ",1" : ",10";
  report::ParseError error;
  auto args = Words(kCircuit + "--plots d --beta");
  args.push_back(list);
  const auto o = report::ParseArguments(args, error);
  ASSERT_TRUE(o) << error.message;
  EXPECT_EQ(o->beta_rows, (std::vector<int>{3, 12}));
}

TEST(ReportSyntax, ParsingTwiceStartsAfresh) {
  // getopt keeps its place in globals; a second command line must not
  // begin where the first stopped.
  report::ParseError error;
  // The first call fails at its last word, after the whole circuit has been gone through. The
  // second has to start again at its own first word: if it went on from the old place, it would
  // miss --emf and the options after it, and the circuit would be incomplete.
  ASSERT_FALSE(report::ParseArguments(Words(kCircuit + "--frob"), error));
  const auto o = report::ParseArguments(Words(kCircuit + "--format json"), error);
  ASSERT_TRUE(o) << error.message;
  EXPECT_EQ(o->format, report::Format::Json);
}

}  // namespace
