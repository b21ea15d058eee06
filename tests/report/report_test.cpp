/*
 * Holds the report to the numbers of the interactive program: a command line is parsed into a
 * circuit, report::Solve works it out on data of its own, and the resulting text, CSV and JSON are
 * compared with what the results screen or its solver gives. That reference side lives in the
 * program-wide model::circuit and calc::solver, so it must be reset and filled before it is read,
 * and the next reference circuit overwrites it. Load factors run from 1 to 12 in the model's
 * arrays, while rows taken from text or JSON count from 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "calc/circuit_solver.h"
#include "model/circuit_data.h"
#include "model/circuit_rules.h"
#include "platform/display.h"
#include "report/cli/options.h"
#include "report/core/solution.h"
#include "report/core/tables.h"
#include "results/results_module.h"
#include "shell/main_loop.h"
#include "tests/support/session.h"

namespace {

using namespace testing_support;

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The circuit solved as the results screen solves it: on the program-wide
// data and solver state.
const model::CircuitData& SolvedOnTheScreensState(const report::Circuit& circuit) {
  // The reset clears what an earlier test left in the shared state. The constants and the
  // circuit's values have to be in place before PrepareCircuit sets up the solver from them, and
  // the twelve solves need both.
  ResetProgram();
  model::SetCircuitConstants(model::circuit);
  report::ApplyToCircuit(circuit, model::circuit);
  calc::PrepareCircuit(model::circuit, calc::solver);
  for (int16_t k = 1; k <= 12; ++k) calc::SolveLoadFactor(model::circuit, calc::solver, k);
  return model::circuit;
}

struct Refusal {
  std::vector<std::string> args;
  std::string message;  // a part of the message that names field and rule
};

TEST(ReportArguments, EveryValueTheFormsRefuseIsRefusedWithItsFieldAndRule) {
  // ok has no branch, so taken alone it is refused, and the cases add their own. with() works on a
  // copy, so one case cannot change the next.
  const std::vector<std::string> ok = {"--emf", "100", "--line", "1,1", "--neutral", "2,1"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = ok;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  // An empty message marks a command line that must be accepted. In 1,5,0,0,0 a decimal comma
  // shows up as five values instead of four, while 1;5,0,0,0 has four and fails on the first.
  // 1e-40 is refused although a float can still hold it as a subnormal value.
  const Refusal cases[] = {
      {with({"--z1", "1000,0,0,0"}), "--z1 R: 1000 is above 999"},
      {with({"--z1", "10,-1,0,0"}), "--z1 Xc: -1 is negative"},
      {with({"--z2", "10,0,5,0", "--z1", "0,0,0,0"}), ""},  // accepted: see below
      {{"--emf", "0", "--line", "1,1", "--neutral", "2,1", "--z1", "10,0,0,0"},
       "--emf E: must not be 0"},
      {{"--emf", "100", "--line", "1,0", "--neutral", "2,1", "--z1", "10,0,0,0"},
       "--line X: must not be 0"},
      {{"--emf", "100", "--line", "1,1", "--neutral", "0,1", "--z1", "10,0,0,0"},
       "--neutral R: must not be 0"},
      {{"--emf", "100", "--line", "1,1", "--neutral", "2,-3", "--z1", "10,0,0,0"},
       "--neutral X: -3 is negative"},
      {{"--emf", "999.5", "--line", "1,1", "--neutral", "2,1", "--z1", "10,0,0,0"},
       "--emf E: 999.5 is above 999"},
      {with({}), "--z1, --z2: both branches are empty"},
      {with({"--z1", "0,0,0,0", "--z2", "0,0,0,0"}), "both branches are empty"},
      {with({"--z1", "0,0,0,5"}), "--z1 Rint: an internal resistance needs a non-zero XL"},
      {with({"--z2", "10,0,0,1"}), "--z2 Rint: an internal resistance needs a non-zero XL"},
      {with({"--z1", "10,0,0"}), "--z1: expected 4 values R,Xc,XL,Rint"},
      {with({"--z1", "1,5,0,0,0"}), "--z1: expected 4 values"},
      {with({"--z1", "1;5,0,0,0"}), "--z1 R: '1;5' is not a number"},
      {with({"--z1", "nan,0,0,0"}), "is not a number"},
      {with({"--z1", "0,0,1e-40,0"}), "--z1 XL: 1e-40 is below 0.001"},
      {with({"--z1", "0.0009,0,0,0"}), "--z1 R: 0.0009 is below 0.001"},
      {with({"--z1", "0.001,0,0,0"}), ""},  // the smallest the forms take
      {with({"--z1", "inf,0,0,0"}), "is not a number"},
      {with({"--z1", ",0,0,0"}), "--z1 R: '' is not a number"},
      {{"--line", "1,1", "--neutral", "2,1", "--z1", "10,0,0,0"}, "--emf is required"},
      {{"--emf", "100", "--neutral", "2,1", "--z1", "10,0,0,0"}, "--line is required"},
      {with({"--z1", "10,0,0,0", "--format", "xml"}),
       "--format: 'xml' is not one of text, csv, json"},
      {with({"--z1", "10,0,0,0", "--beta", "1.5"}), "--beta: '1.5' is not one of the load factors"},
      {with({"--z1", "10,0,0,0", "--frobnicate"}), "unknown argument '--frobnicate'"},
      {with({"--z1"}), "--z1: a value is missing"},
  };
  for (const auto& c : cases) {
    report::ParseError error;
    const auto o = report::ParseArguments(c.args, error);
    if (c.message.empty()) {
      EXPECT_TRUE(o.has_value()) << error.message;
      continue;
    }
    EXPECT_FALSE(o.has_value()) << c.message;
    EXPECT_NE(error.message.find(c.message), std::string::npos)
        << "got: " << error.message << "\nwant: " << c.message;
  }
}

// ParseNumber has no range rules of its own: 1e-50 comes back as it is, and the limit of 0.001 is
// applied elsewhere in the parsing. The comparison is exact, so the text must give the same double
// as the literal. A decimal comma is refused, as the comma separates the values in an option's
// list, and so is a leading blank.
TEST(ReportArguments, NumbersIgnoreTheLocaleAndNeedNotFitFourCharacters) {
  for (const auto& [text, value] : std::vector<std::pair<std::string, double>>{{"1.5", 1.5},
                                                                               {"0.0005", 0.0005},
                                                                               {"123.456", 123.456},
                                                                               {"+7", 7},
                                                                               {"1e2", 100},
                                                                               {"1e-50", 1e-50}}) {
    EXPECT_EQ(report::ParseNumber(text), value) << text;
  }
  EXPECT_FALSE(report::ParseNumber("1,5").has_value());
  EXPECT_FALSE(report::ParseNumber(" 1").has_value());
}

TEST(ReportArguments, AbsentBranchAndBetaList) {
  report::ParseError error;
  const auto o = report::ParseArguments(
      Split("--emf 100 --line 1,1 --neutral 2,1 --z2 0,40,0,0 --plots pictures --beta 0,0.5,10"),
      error);
  ASSERT_TRUE(o) << error.message;
  EXPECT_EQ(o->beta_rows, (std::vector<int>{1, 2, 12}));
  model::CircuitData c;
  report::ApplyToCircuit(o->circuit, c);
  // Z1 was not given, so ApplyToCircuit puts the mark for an absent branch in its R. Z2 has an R
  // of 0 too, but its Xc of 40 makes it a real branch and the 0 stays; a mark set from R alone
  // would lose the capacitor.
  EXPECT_EQ(c.Z1R, model::ABSENT_BRANCH_R);
  EXPECT_EQ(c.Z2R, 0);
  EXPECT_EQ(c.Z2Xc, 40);
}

TEST(Report, TextTablesShowTheScreensNumbers) {
  const std::vector<std::string> circuits = {
      "--emf 100 --line 1,1 --neutral 2,1 --z1 10,0,0,0",
      "--emf 220 --line 0.5,2 --neutral 3,0.4 --z1 20,10,30,2 --z2 0,40,0,0",
      "--emf 380 --line 2,5 --neutral 1,1 --z1 0,0,50,1 --z2 15,0,0,0",
      "--emf 999 --line 0.001,0.001 --neutral 999,999 --z1 0,999,0,0",
      "--emf 0.001 --line 999,999 --neutral 0.001,0.001 --z1 0.001,0,0,0 --z2 0,0,0.001,0",
      // "%" texts on some pages, narrow values in their places on others
      "--emf 999 --line 0.001,0.001 --neutral 0.001,0.001 --z1 0.001,0,0,0",
  };
  // Each field from its column to the next field or the end of its inset
  // cell, blanks after the number included.
  struct Place {
    int col, width;
  };
  const Place places[5] = {{11, 4}, {23, 12}, {35, 10}, {49, 13}, {62, 9}};
  for (const auto& c : circuits) {
    report::ParseError error;
    const auto o = report::ParseArguments(Split(c), error);
    ASSERT_TRUE(o) << error.message;
    // What the screen shows, through the interactive program's own module.
    std::vector<std::vector<std::string>> screen(4);
    {
      Session s;
      s.start_up();
      report::ApplyToCircuit(o->circuit, model::circuit);
      static const char* titles[4] = {" Фаза А ", " Фаза B ", " Фаза C ", "Нейтраль"};
      // Each page as it shows last: after the pages on either side of it.
      s.keys().on_wait = [&screen, &places] {
        for (int p = 0; p < 4; ++p) {
          if (Text(6, 37, 8) != titles[p]) continue;
          screen[p].clear();
          for (int k = 1; k <= 12; ++k) {
            std::string fields;
            for (const Place& place : places) fields += Text(k + 9, place.col, place.width) + "|";
            screen[p].push_back(fields);
          }
        }
      };
      // Three steps down reach the neutral page and three up return to phase A, so the pages
      // between are recorded twice and the later showing counts. Esc then leaves the module.
      s.type({kDown, kDown, kDown, kUp, kUp, kUp, kEsc});
      s.run(results::ResultsModule);
    }
    // The report's text: the screen's row from the load factor on.
    const std::string text = report::TextTables(report::Solve(o->circuit));
    std::istringstream lines(text);
    std::vector<std::string> rows;
    // The four pages of the screen; the power balance follows them.
    for (std::string line; std::getline(lines, line) && line != "Баланс мощностей";) {
      // A table row is known by the decimal point of its load factor, in the third or fourth byte;
      // other lines are passed over. The count of 48 below, four pages of 12, would catch a layout
      // that this test no longer fits.
      if (line.size() > 4 && (line[3] == '.' || line[2] == '.')) rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 48u) << text;
    for (int p = 0; p < 4; ++p) {
      ASSERT_EQ(screen[p].size(), 12u) << c << " page " << p;
      for (int k = 0; k < 12; ++k) {
        const std::string& r = rows[static_cast<size_t>(p * 12 + k)];
        // A row may end before its last field does, and substr throws when it starts past the end,
        // so blanks are added first.
        std::string padded = r + std::string(80, ' ');
        std::string fields;
        for (const Place& place : places) {
          // The text begins with the load factor, which stands at column 11 on the screen, so the
          // field at column 23 starts at byte 12.
          const auto at = static_cast<size_t>(place.col - 11);
          fields += padded.substr(at, static_cast<size_t>(place.width)) + "|";
        }
        EXPECT_EQ(fields, screen[p][static_cast<size_t>(k)])
            << c << " page " << p << " row " << k + 1;
      }
    }
  }
}

TEST(Report, CsvHoldsTheProgramsSinglePrecisionResults) {
  report::ParseError error;
  const auto o =
      report::ParseArguments(Split("--emf 100 --line 1,1 --neutral 2,1 --z1 10,0,0,0"), error);
  ASSERT_TRUE(o);
  const auto s = report::Solve(o->circuit);
  const model::CircuitData& screen = SolvedOnTheScreensState(o->circuit);
  const std::string csv = report::CsvTable(s);
  std::istringstream in(csv);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(
      header,
      "beta,UA_V,UA_deg,UB_V,UB_deg,UC_V,UC_deg,UnN_V,UnN_deg,IA_A,IA_deg,IB_A,IB_deg,IC_A,IC_deg,"
      "IN_A,IN_deg,P_sources_W,Q_sources_var,P_loads_W,Q_loads_var,balance_relative_difference\r");
  int rows = 0;
  for (std::string line; std::getline(in, line); ++rows) {
    ASSERT_EQ(line.back(), '\r');  // RFC 4180 line ends
    std::vector<float> v;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, ',');) v.push_back(std::stof(f));
    ASSERT_EQ(v.size(), 22u);  // the sixteen quantities, then the power balance
    const int k = rows + 1;
    EXPECT_EQ(v[0], screen.LoadFactor[k]);
    // Voltages and currents lie one after the other, eight each: q = 1 is UA_V at index 1 and IA_A
    // at index 9, and q = 8 is UnN_deg at 8 and IN_deg at 16. Odd q is a magnitude, even q an
    // angle. Equality holds only if the CSV has enough digits to bring back the same float.
    for (int q = 1; q <= 8; ++q) {
      EXPECT_EQ(v[static_cast<size_t>(q)], screen.UResult[q][k]);  // exactly the float
      EXPECT_EQ(v[static_cast<size_t>(8 + q)], screen.IResult[q][k]);
    }
  }
  EXPECT_EQ(rows, 12);
  // Row 3 (beta 1) of the worked example.
  EXPECT_NEAR(s.U[1][3], 90.54, 0.005);
  EXPECT_NEAR(s.U[2][3], -5.19, 0.005);
}

TEST(Report, JsonHasInputsImpedancesAndRows) {
  report::ParseError error;
  const auto o =
      report::ParseArguments(Split("--emf 100 --line 1,1 --neutral 2,1 --z1 10,0,0,0"), error);
  ASSERT_TRUE(o);
  const std::string json = report::JsonReport(o->circuit, report::Solve(o->circuit));
  // The parts may stop before a number's last digits, so 90.5 matches 90.54. With Z1 alone, Zp is
  // its 10 ohms, and ZB adds the line's 1 to make 11. The load factor 0 is kept as 1e-10, so that
  // Zp divided by it stays finite.
  for (const char* part :
       {"\"emf_V\": 100",
        "\"z2_ohm\": {\"R\": 0, \"Xc\": 0, \"XL\": 0, \"Rint\": 0, \"absent\": true}",
        "\"Zp\": {\"re\": 10", "\"ZB\": {\"re\": 11", "\"beta\": 1e-10", "\"UA_V\": 90.5"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json.substr(0, 800);
  }
  int open = 0;
  for (const char ch : json) open += ch == '{' ? 1 : ch == '}' ? -1 : 0;
  EXPECT_EQ(open, 0);
}

TEST(Report, EveryJsonFieldIsTheProgramsOwnNumber) {
  // Each circuit exercises something else: a coil alone in Z2, values with
  // more digits than three decimals keep, the smallest values the forms take.
  const char* const circuits[] = {
      "--emf 100 --line 1,1 --neutral 2,1 --z2 0,0,5,0",
      "--emf 220 --line 0.5,2 --neutral 3,0.4 --z1 20,10,30,2 --z2 0,40,0,0",
      "--emf 0.001 --line 0.001,0.001 --neutral 0.001,0.001 --z1 0.001,0.001,0.001,0.001 --z2 "
      "0.001,0,0,0",
  };
  const char* const u_names[9] = {"",     "UA_V",   "UA_deg", "UB_V",   "UB_deg",
                                  "UC_V", "UC_deg", "UnN_V",  "UnN_deg"};
  const char* const i_names[9] = {"",     "IA_A",   "IA_deg", "IB_A",  "IB_deg",
                                  "IC_A", "IC_deg", "IN_A",   "IN_deg"};
  for (const char* c : circuits) {
    report::ParseError error;
    const auto o = report::ParseArguments(Split(c), error);
    ASSERT_TRUE(o) << error.message;
    const auto j = nlohmann::json::parse(report::JsonReport(o->circuit, report::Solve(o->circuit)));
    const model::CircuitData& circuit = SolvedOnTheScreensState(o->circuit);
    const auto& in = j.at("inputs");
    EXPECT_EQ(in.at("emf_V").get<float>(), circuit.SourceEmf) << c;
    EXPECT_EQ(in.at("line_ohm").at("X").get<float>(), circuit.LineX) << c;
    EXPECT_EQ(in.at("neutral_ohm").at("R").get<float>(), circuit.NeutralR) << c;
    EXPECT_EQ(in.at("z1_ohm").at("Rint").get<float>(), circuit.Z1Rint) << c;
    EXPECT_EQ(in.at("z2_ohm").at("XL").get<float>(), circuit.Z2XL) << c;
    const auto& zp = j.at("impedances_ohm").at("Zp");
    EXPECT_EQ(zp.at("re").get<float>(), calc::solver.Zp.re) << c;
    EXPECT_EQ(zp.at("im").get<float>(), calc::solver.Zp.im) << c;
    const auto& rows = j.at("rows");
    ASSERT_EQ(rows.size(), 12u);
    for (int k = 1; k <= 12; ++k) {
      const auto& row = rows[static_cast<size_t>(k - 1)];
      EXPECT_EQ(row.at("beta").get<float>(), circuit.LoadFactor[k]);
      // ZA is the phase-A load, Zp / beta, plus the line wire.
      const double za_re = calc::solver.Zp.re / circuit.LoadFactor[k] + circuit.LineR;
      EXPECT_NEAR(row.at("ZA_ohm").at("re").get<double>(), za_re, 1e-6 * za_re)
          << c << " row " << k;
      for (int q = 1; q <= 8; ++q) {
        EXPECT_EQ(row.at(u_names[q]).get<float>(), circuit.UResult[q][k])
            << c << " row " << k << " " << u_names[q];
        EXPECT_EQ(row.at(i_names[q]).get<float>(), circuit.IResult[q][k])
            << c << " row " << k << " " << i_names[q];
      }
      EXPECT_EQ(row.size(), 21u)
          << "beta, ZA, the sixteen quantities, the power balance, their texts and exact values";
      const auto& balance = row.at("power_balance");
      EXPECT_LT(balance.at("relative_difference").get<double>(), 2e-6) << c << " row " << k;
      // The two sides are summed separately and carry their own rounding, so they agree to 1e-5 of
      // the power; the added 1e-12 keeps the bound above zero if the sources give no active power.
      EXPECT_NEAR(balance.at("sources_P_W").get<double>(), balance.at("loads_P_W").get<double>(),
                  1e-5 * std::abs(balance.at("sources_P_W").get<double>()) + 1e-12)
          << c << " row " << k;
    }
  }
}

// Compares a whole struct without naming its fields, so a field added later is covered too. Bytes
// also tell 0 from -0 and find a NaN equal to its copy, where == would not.
template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The report solves on data of its own: the screens' circuit and solver
// state, holding another circuit's results, neither change nor steer it.
TEST(Report, SolvingLeavesTheProgramWideStateAsItWas) {
  report::ParseError error;
  const auto screens = report::ParseArguments(
      Split("--emf 220 --line 0.5,2 --neutral 3,0.4 --z1 20,10,30,2 --z2 0,40,0,0"), error);
  const auto other =
      report::ParseArguments(Split("--emf 100 --line 1,1 --neutral 2,1 --z1 10,0,0,0"), error);
  ASSERT_TRUE(screens && other);
  ResetProgram();
  // The reference text, made while the shared state is as ResetProgram leaves it. The second solve
  // runs with another circuit's results there: if Solve read them, the texts could differ, and if
  // it changed them, the byte comparisons would fail.
  const std::string fresh = report::JsonReport(other->circuit, report::Solve(other->circuit));

  SolvedOnTheScreensState(screens->circuit);
  model::circuit.Pi = 3;  // a solve that read it would turn its angles
  // The copies are taken after Pi is changed, so that the change itself does not count as a
  // difference.
  const model::CircuitData circuit_before = model::circuit;
  const calc::SolverState solver_before = calc::solver;
  const std::string beside = report::JsonReport(other->circuit, report::Solve(other->circuit));
  EXPECT_TRUE(SameBytes(model::circuit, circuit_before));
  EXPECT_TRUE(SameBytes(calc::solver, solver_before));
  EXPECT_EQ(beside, fresh);
}

TEST(Report, RussianCsvHasTheSameNumbersWithACommaAndSemicolons) {
  report::ParseError error;
  const auto o = report::ParseArguments(
      Split("--emf 220 --line 0.5,2 --neutral 3,0.4 --z1 20,10,30,2"), error);
  ASSERT_TRUE(o);
  const auto s = report::Solve(o->circuit);
  const std::string rfc = report::CsvTable(s);
  const std::string ru = report::CsvTable(s, report::CsvStyle::Ru);
  ASSERT_EQ(ru.substr(0, 3), "\xEF\xBB\xBF");
  std::istringstream a(rfc), b(ru.substr(3));
  std::string la, lb;
  std::getline(a, la);
  std::getline(b, lb);
  EXPECT_EQ(lb.substr(0, lb.find(';')), "β");
  EXPECT_NE(lb.find(";IN, А;"), std::string::npos) << lb;
  int rows = 0;
  for (; std::getline(a, la) && std::getline(b, lb); ++rows) {
    EXPECT_EQ(std::count(lb.begin(), lb.end(), ';'), 21) << lb;
    EXPECT_EQ(lb.find('.'), std::string::npos) << lb;
    std::string back = lb;
    // One pass changes both marks, so 90,54;-5,19 becomes 90.54,-5.19. Two passes with the
    // semicolons first would turn the new commas into points as well.
    for (char& ch : back) ch = ch == ',' ? '.' : ch == ';' ? ',' : ch;
    EXPECT_EQ(back, la);
  }
  EXPECT_EQ(rows, 12);
}

}  // namespace
