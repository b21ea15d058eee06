// The circuit read back from JSON, and a class's variants from CSV.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/cli/batch.h"
#include "report/cli/circuit_input.h"
#include "report/cli/csv_records.h"
#include "report/cli/options.h"
#include "report/core/solution.h"
#include "report/core/tables.h"

namespace {

// The two branches cover both kinds: z1 has R, Xc, XL and Rint all set, while z2 is all zeros,
// which means an absent branch. 0.4f has no exact binary form, so an exact comparison after the
// round trip needs enough digits in the JSON to bring back the same float.
report::Circuit Sample() {
  report::Circuit c;
  c.emf = 220;
  c.line = {0.5f, 2};
  c.neutral = {3, 0.4f};
  c.z1 = {20, 10, 30, 2};
  c.z2 = {0, 0, 0, 0};
  return c;
}

TEST(CircuitJson, TheReportsOwnJsonReadsBackToTheSameCircuit) {
  const report::Circuit c = Sample();
  const std::string json = report::JsonReport(c, report::Solve(c));
  report::Circuit back;
  report::ParseError error;
  ASSERT_TRUE(report::ReadCircuitJson(json, back, error)) << error.message;
  EXPECT_EQ(back.emf, c.emf);
  EXPECT_EQ(back.line, c.line);
  EXPECT_EQ(back.neutral, c.neutral);
  EXPECT_EQ(back.z1, c.z1);
  EXPECT_EQ(back.z2, c.z2);
  EXPECT_EQ(report::JsonReport(back, report::Solve(back)), json);
  // The inputs object alone does as well.
  const std::string inputs =
      R"({"emf_V": 100, "line_ohm": {"R": 1, "X": 1}, "neutral_ohm": {"R": 2, "X": 1},
          "z2_ohm": {"R": 0, "Xc": 0, "XL": 5, "Rint": 0}})";
  // back still holds the first circuit here, so this read also shows that ReadCircuitJson
  // overwrites what it is given. The file has no z1_ohm, and z1 must come back as four zeros, not
  // as the 20, 10, 30, 2 from before.
  ASSERT_TRUE(report::ReadCircuitJson(inputs, back, error)) << error.message;
  EXPECT_EQ(back.z2[2], 5);
  EXPECT_EQ(back.z1, (std::array<float, 4>{}));
}

// A field is named by its path as the file has it: inputs.z1_ohm.R with the wrapper, plain emf_V
// without it, and rows[1].beta with an index from 0.
TEST(CircuitJson, ABadFileNamesTheFieldAndTheRule) {
  const std::string good_wires = R"("line_ohm": {"R": 1, "X": 1}, "neutral_ohm": {"R": 2, "X": 1})";
  // rest goes between the wires and the two closing braces, so it is empty or starts with a comma.
  // A case may also close the inputs itself and open another object, as those with a second
  // "inputs" or a "y" do; the braces added here then close that object and the top.
  auto inputs = [&](const std::string& rest) {
    return R"({"inputs": {"emf_V": 100, )" + good_wires + rest + "}}";
  };
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"{\"inputs\": {\"emf_V\": 100,\n \"line_ohm\": {\"R\": 1 \"X\": 1}}}",
       "not JSON: parse error at line 2, column 24: syntax error while parsing object - unexpected "
       "string "
       "literal; expected '}'"},
      {"[1, 2]", "the top is a list; an object is needed"},
      {R"({"inputs": 5})", "inputs: a number; an object is needed"},
      {inputs(R"(, "z1_ohm": {"R": 1e-50, "Xc": 0, "XL": 0, "Rint": 0})"),
       "inputs.z1_ohm.R: 1e-50 is below 0.001, the smallest non-zero value"},
      {inputs(R"(, "z1_ohm": {"R": 1000, "Xc": 0, "XL": 0, "Rint": 0})"),
       "inputs.z1_ohm.R: 1000 is above 999; values must be from 0 to 999"},
      {inputs(R"(, "z1_ohm": {"R": "10", "Xc": 0, "XL": 0, "Rint": 0})"),
       "inputs.z1_ohm.R: a string; a number is needed"},
      {inputs(R"(, "z1_ohm": {"R": 10, "Xc": 0, "XL": 0})"),
       "inputs.z1_ohm.Rint: missing; a number is needed"},
      {inputs(R"(, "z1_ohm": {"R": 10, "Xc": 0, "XL": 0, "Rint": 0, "C": 1})"),
       "inputs.z1_ohm.C: unknown field; the fields here are R, Xc, XL, Rint, absent"},
      {inputs(R"(, "z1_ohm": {"R": 10, "Xc": 0, "XL": 0, "Rint": 0, "absent": true})"),
       "inputs.z1_ohm.absent: true; it must be false, as the values say"},
      {inputs(R"(, "z1_ohm": {"R": 10, "Xc": 0, "XL": 0, "Rint": 3})"),
       "inputs.z1_ohm.Rint: an internal resistance needs a non-zero XL"},
      {inputs(""),
       "inputs.z1_ohm, z2_ohm: both branches are empty; give R, Xc or XL of at least one"},
      {inputs(R"(, "capacitor_loss_tangent": 0.2)"),
       "inputs.capacitor_loss_tangent: 0.2; the program's capacitors have 0.1"},
      {inputs(R"(, "emf": 5)"),
       "inputs.emf: unknown field; the fields here are emf_V, line_ohm, neutral_ohm, z1_ohm, "
       "z2_ohm, "
       "capacitor_loss_tangent"},
      {R"({"emf_V": 100, "neutral_ohm": {"R": 2, "X": 1}})",
       "line_ohm: missing; an object with 2 numbers is needed"},
      {R"({"emf_V": 0, )" + good_wires + R"(, "z1_ohm": {"R": 1, "Xc": 0, "XL": 0, "Rint": 0}})",
       "emf_V: must not be 0; the source and the wires need all five values"},
      {R"({"emf_V": 100, "line_ohm": {"R": 1, "X": 1}, "neutral_ohm": [2, 1]})",
       "neutral_ohm: a list; an object is needed"},
      // A number beyond a double is refused as the command line refuses it.
      {inputs(R"(, "z1_ohm": {"R": 10, "Xc": 1e400, "XL": 0, "Rint": 0})"),
       "inputs.z1_ohm.Xc: 1e400 is above 999; values must be from 0 to 999"},
      {R"({"emf_V": -1E+400, )" + good_wires + "}",
       "emf_V: -1E+400 is negative; values must be from 0 to 999"},
      {R"({"inputs": {}, "rows": [{"beta": 1}, {"beta": 2e999}]})",
       "rows[1].beta: 2e999 is too large for a number"},
      // nlohmann keeps the last of two equal keys, and would take either.
      {inputs(R"(, "emf_V": 5000)"), "inputs.emf_V: given twice; each field is given once"},
      {R"({"inputs": {}, "rows": [{"beta": 1}, {"UA": 1, "UA": 1}]})",
       "rows[1].UA: given twice; each field is given once"},
      {inputs(R"(, "z1_ohm": {"R": 10, "Xc": 0, "XL": 0, "Rint": 0}}, "inputs": {)"),
       "inputs: given twice; each field is given once"},
      {inputs(R"(, "z1_ohm": {"R": 10, "Xc": 0, "XL": 0, "Rint": 0}}, "comment": "x", "y": {)"),
       "comment: unknown field; the fields here are inputs, impedances_ohm, rows"},
      // Deeper than the report's own rows[k].ZA_ohm is no circuit file.
      {R"({"inputs": {}, "rows": [{"ZA_ohm": {"re": []}}]})",
       "rows[0].ZA_ohm.re: nested deeper than 4 levels; a circuit file has at most 4"},
      {std::string(1000, '['),
       "[0][0][0][0]: nested deeper than 4 levels; a circuit file has at most 4"},
  };
  for (const auto& c : cases) {
    report::Circuit out;
    report::ParseError error;
    EXPECT_FALSE(report::ReadCircuitJson(c.text, out, error)) << c.text;
    EXPECT_EQ(error.message, c.message) << c.text;
  }
}

// A missing file carries the system's own text for the error. /dev/zero opens, but it has no end
// and no useful size to ask for, so the reader has to stop by counting the bytes it takes in;
// reading to the end of the file would not return.
TEST(CircuitJson, AFileThatCannotBeReadIsNamed) {
  report::Circuit out;
  report::ParseError error;
  EXPECT_FALSE(report::ReadCircuitFile("no-such-dir/circuit.json", out, error));
  EXPECT_EQ(error.message, "no-such-dir/circuit.json: No such file or directory");
  EXPECT_FALSE(report::ReadCircuitFile("/dev/zero", out, error));
  EXPECT_EQ(error.message, "/dev/zero: larger than 16 MiB; not a circuit or variants file");
}

TEST(BatchCsv, RecordsAsRfc4180HasThemWithTheLineEachStartsOn) {
  const std::string text =
      "variant,line\r\n"
      "\"a, b\",\"1,1\"\r\n"
      "\n"
      "\"say \"\"hi\"\"\",\"two\nlines\"\n"
      "last,\n";
  std::vector<report::CsvRecord> records;
  ASSERT_TRUE(report::ReadCsvRecords(text, ',', 10, records));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1].fields, (std::vector<std::string>{"a, b", "1,1"}));
  EXPECT_EQ(records[2].line, 4);
  EXPECT_EQ(records[2].fields, (std::vector<std::string>{"say \"hi\"", "two\nlines"}));
  EXPECT_EQ(records[3].line, 6);
  EXPECT_EQ(records[3].fields, (std::vector<std::string>{"last", ""}));
  for (const auto& r : records) EXPECT_EQ(r.error, "") << r.line;
  // No more than asked for, blank lines not counted.
  EXPECT_TRUE(report::ReadCsvRecords(text, ',', 4, records));
  // The limit counts the header too, so 4 is just enough and 3 is not. On false the first three
  // records stay, and the four from the call before are gone, so the reader replaces the contents
  // instead of adding to them.
  EXPECT_FALSE(report::ReadCsvRecords(text, ',', 3, records));
  EXPECT_EQ(records.size(), 3u);
}

// A broken record is still returned, with its line and an error, and the call is true; false is
// for too many records. Reading goes on at the line after the broken record's first line, not
// after the place where the error showed.
TEST(BatchCsv, ABrokenRecordIsNamedAndReadingGoesOnAtTheNextLine) {
  struct Case {
    std::string text;
    std::vector<std::pair<int, std::string>> records;  // line and error of each
  };
  const Case cases[] = {
      {"a\n\"open,\nmore\nlast\n",
       {{1, ""}, {2, "a quote is opened and not closed"}, {3, ""}, {4, ""}}},
      {"a\n\"x\"y,1\nb\n", {{1, ""}, {2, "text after a closing quote"}, {3, ""}}},
      // A quote closed on a later line: only the line it was opened on is lost.
      {"a\nx,\"1\ny,\"2\",z\n", {{1, ""}, {2, "text after a closing quote on line 3"}, {3, ""}}},
      {"a\n" + std::string(100, ',') + "\"\nb\n", {{1, ""}, {2, "more than 64 fields"}, {3, ""}}},
  };
  for (const auto& c : cases) {
    std::vector<report::CsvRecord> records;
    EXPECT_TRUE(report::ReadCsvRecords(c.text, ',', 10, records)) << c.text;
    std::vector<std::pair<int, std::string>> got;
    for (const auto& r : records) got.emplace_back(r.line, r.error);
    EXPECT_EQ(got, c.records) << c.text;
  }
  std::vector<report::CsvRecord> records;
  ASSERT_TRUE(report::ReadCsvRecords("a\nx,\"1\ny,\"2\",z\n", ',', 10, records));
  EXPECT_EQ(records[2].fields, (std::vector<std::string>{"y", "2", "z"}));
}

TEST(BatchCsv, BadRowsAreNamedByLineAndTheOthersKept) {
  // Semicolons separate the fields, so the packed pairs keep their commas. The byte order mark
  // must not become part of the first column's name. The csi literal is cut in two because a hex
  // escape takes in every hex digit that follows it, here the 2. Its bytes C2 9B are valid UTF-8
  // for a control character, so checking the encoding alone would let it through.
  const std::string text =
      "\xEF\xBB\xBFvariant;emf;line;neutral;z1;z2\r\n"
      "ivanov;100;1,1;2,1;10,0,0,0;\r\n"
      "petrov;1000;1,1;2,1;10,0,0,0;\r\n"
      "../up;100;1,1;2,1;10,0,0,0;\r\n"
      "ivanov;100;1,1;2,1;10,0,0,0;\r\n"
      "sidorov;100;1,1;2,1;;0,0,5,0\r\n"
      "short;100\r\n"
      "empty;100;1,1;2,1;;\r\n"
      ";100;1,1;2,1;10,0,0,0;\r\n"
      "\xC8\xE2\xE0\xED\xEE\xE2;100;1,1;2,1;10,0,0,0;\r\n"  // "Иванов" in code page 1251
      "\"kozlov;100;1,1;2,1;10,0,0,0;\r\n"
      "\"orlov\"a;100;1,1;2,1;10,0,0,0;\r\n"
      "esc\x1b[2J;100;1,1;2,1;10,0,0,0;\r\n"
      "csi\xc2\x9b"
      "2J;100;1,1;2,1;10,0,0,0;\r\n"
      "\"volkov\";100;1,1;2,1;10,0,0,0;\r\n";
  std::vector<report::Variant> v;
  std::string error;
  ASSERT_TRUE(report::ReadVariants(text, v, error)) << error;
  ASSERT_EQ(v.size(), 14u);
  const std::string want[] = {
      "",
      "line 3: emf E: 1000 is above 999; values must be from 0 to 999",
      "line 4: variant: '../up' begins with '.'",
      "line 5: variant: 'ivanov' is on line 2 already",
      "",
      "line 7: 2 fields; the header has 6",
      "line 8: z1, z2: both branches are empty; give R, Xc or XL of at least one",
      "line 9: variant: empty; every row needs a name for its folder",
      "line 10: variant: not UTF-8; save the file as CSV UTF-8",
      // Broken quoting costs its own row only: the quote opened here is
      // closed on the next line, which is read again as a row of its own.
      "line 11: text after a closing quote on line 12",
      "line 12: text after a closing quote",
      "line 13: variant: 'esc\x1b[2J' holds a character a folder name cannot have",
      "line 14: variant: 'csi\xc2\x9b"
      "2J' holds a character a folder name cannot have",
      "",
  };
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].error, want[i]) << i;
  EXPECT_EQ(v[0].circuit.z1[0], 10);
  EXPECT_EQ(v[4].name, "sidorov");
  EXPECT_EQ(v[4].circuit.z2[2], 5);
  EXPECT_EQ(v[13].name, "volkov");
  EXPECT_EQ(v[13].line, 15);
}

// Unlike a bad row, a bad header makes the call itself return false. A pair such as line comes
// packed in one column or split into line_R and line_X: half of a split pair is refused for the
// missing half, and a packed column beside a split one because both would give the same value.
TEST(BatchCsv, AHeaderThatCannotBeUsedStopsTheRun) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "no header row; it names the columns variant, emf, line_R, line_X, ..."},
      {"variant,emf,line,neutal\n",
       "line 1: unknown column 'neutal'; the columns are variant, student, group, emf, line_R, "
       "line_X, neutral_R, neutral_X, z1_R, z1_Xc, z1_XL, z1_Rint, z2_R, z2_Xc, z2_XL, z2_Rint "
       "(or packed: line, neutral, z1, z2)"},
      {"variant,emf,line\n",
       "line 1: the column 'neutral' (or 'neutral_R', 'neutral_X') is missing"},
      {"emf,line_R,neutral\n", "line 1: the column 'line_X' is missing beside 'line_R'"},
      {"emf,line,line_X,neutral\n",
       "line 1: columns 'line' and 'line_X' both give line; keep one or the other"},
      {"line,neutral\n", "line 1: the column 'emf' is missing"},
      {"variant,emf,emf,line,neutral\n", "line 1: column 'emf' is named twice"},
      {"variant,\"emf\nx,1\n", "line 1: a quote is opened and not closed"},
  };
  for (const auto& c : cases) {
    std::vector<report::Variant> v;
    std::string error;
    EXPECT_FALSE(report::ReadVariants(c.text, v, error)) << c.text;
    EXPECT_EQ(error, c.message);
  }
}

// The header and blank lines are outside the count, so 1000 rows followed by blank lines pass. One
// row more makes the whole call fail instead of cutting the class short.
TEST(BatchCsv, AClassIsAtMostAThousandVariants) {
  // Starts with a comma because the name goes in front, as in v1,100,"1,1" and so on. The comma
  // separates fields here, so packed values need quotes.
  const std::string row = ",100,\"1,1\",\"2,1\",\"10,0,0,0\"\n";
  std::string text = "variant,emf,line,neutral,z1\n";
  for (int i = 1; i <= 1000; ++i) text += "v" + std::to_string(i) + row;
  std::vector<report::Variant> v;
  std::string error;
  ASSERT_TRUE(report::ReadVariants(text + "\n\n", v, error)) << error;
  ASSERT_EQ(v.size(), 1000u);
  EXPECT_EQ(v[999].error, "");
  EXPECT_FALSE(report::ReadVariants(text + "v1001" + row, v, error));
  EXPECT_EQ(error, "more than 1000 variants; one run does at most 1000, so split the class");
}

}  // namespace
