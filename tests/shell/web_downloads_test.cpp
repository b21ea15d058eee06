/*
 * Checks what the web page offers for download: when it is offered, what the files contain, and
 * that making them disturbs nothing. A ResultsWatch compares the live circuit with the one last
 * computed; the tests change the shared circuit or run the results page and ask it again. The
 * files are built from a report::Circuit taken with CircuitOf, so those tests need entered data
 * but no results run. ResultsSession with RunResults supplies real computations where the watch or
 * the open about window needs them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/circuit_data.h"
#include "platform/keyboard.h"
#include "screen/window_stack.h"
#include "shell/web_downloads.h"
#include "tests/results/results_script.h"
#include "tests/support/session.h"

namespace {

using namespace testing_support;
using model::circuit;
using results_script::EnterWorkedExample;
using results_script::ResultsSession;
using results_script::RunResults;

TEST(WebDownloads, OfferedOnceForEachNewComputationWithTheCircuitComputed) {
  ResultsSession s;
  s.start_up();
  shell::ResultsWatch watch;
  EXPECT_FALSE(watch.computed()) << "nothing computed yet";

  EnterWorkedExample();
  // The key is typed before the run because RunResults works through the queued script; Esc leaves
  // the results page.
  s.type(kEsc);
  RunResults(s);
  const auto first = watch.computed();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->emf, 100);
  EXPECT_EQ(first->line, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(first->neutral, (std::array<float, 2>{2, 1}));
  EXPECT_EQ(first->z1, (std::array<float, 4>{10, 0, 0, 0}));
  EXPECT_EQ(first->z2, (std::array<float, 4>{})) << "an absent branch as the report takes it";
  // The first call used up the news: computed answers once for each new computation, unlike
  // current, which can be asked repeatedly.
  EXPECT_FALSE(watch.computed()) << "the same tables again";

  s.type(kEsc);
  RunResults(s);
  EXPECT_FALSE(watch.computed()) << "computed again from the same inputs";

  // A form clears the source values without touching the tables.
  circuit.SourceEmf = 0;
  EXPECT_FALSE(watch.computed());

  // Entering the example again restores the EMF cleared above, so the halved EMF is the only
  // difference from the first circuit.
  EnterWorkedExample();
  circuit.SourceEmf = 50;
  s.type(kEsc);
  RunResults(s);
  const auto second = watch.computed();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->emf, 50);
}

// What the page offers follows the inputs: the files of the last results
// only while the forms still hold the circuit they were computed for.
TEST(WebDownloads, OfferedOnlyWhileTheInputsAreTheCircuitComputed) {
  // Here the watch is asked through current, which follows the inputs both ways: the offer
  // vanishes when they differ from the computed circuit and returns when they match again.
  ResultsSession s;
  s.start_up();
  shell::ResultsWatch watch;
  EXPECT_FALSE(watch.current()) << "nothing computed yet";
  EnterWorkedExample();
  EXPECT_FALSE(watch.current()) << "entered, not computed";

  s.type(kEsc);
  RunResults(s);
  const auto worked = watch.current();
  ASSERT_TRUE(worked);
  EXPECT_EQ(worked->emf, 100);
  EXPECT_TRUE(shell::SameCircuit(watch.current(), worked)) << "asked again";

  struct Change {
    const char* what;
    float* value;
    float to;
  };
  // Each value differs from the worked example, and only one is changed at a time. The last turns
  // the absent second branch into a real one of 7.
  const Change changes[] = {
      {"the EMF", &circuit.SourceEmf, 200},    {"the line R", &circuit.LineR, 3},
      {"the neutral X", &circuit.NeutralX, 0}, {"Z1's R", &circuit.Z1R, 20},
      {"Z1's XL", &circuit.Z1XL, 5},           {"the absent Z2", &circuit.Z2R, 7},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const float was = *c.value;
    *c.value = c.to;
    EXPECT_FALSE(watch.current()) << "results of other inputs";
    *c.value = was;
    // Putting the value back is enough to bring the offer back; no new computation is run.
    EXPECT_TRUE(shell::SameCircuit(watch.current(), worked)) << "the same inputs again";
  }
  // The values stay untouched here, so clearing either flag alone must withdraw the offer.
  for (int16_t* entered : {&circuit.SourceEntered, &circuit.LoadEntered}) {
    *entered = 0;
    EXPECT_FALSE(watch.current()) << "a form begun anew";
    *entered = 1;
  }

  // New results for new inputs are offered at once.
  circuit.SourceEmf = 50;
  // The tables still belong to the EMF of 100, so nothing is offered until the results have been
  // run for 50.
  EXPECT_FALSE(watch.current());
  s.type(kEsc);
  RunResults(s);
  const auto half = watch.current();
  ASSERT_TRUE(half);
  EXPECT_EQ(half->emf, 50);
  EXPECT_FALSE(shell::SameCircuit(half, worked));
}

TEST(WebDownloads, SameCircuitComparesEveryInputAndNothing) {
  const report::Circuit a{100, {1, 1}, {2, 1}, {10, 0, 0, 0}, {}};
  EXPECT_TRUE(shell::SameCircuit(std::nullopt, std::nullopt));
  EXPECT_FALSE(shell::SameCircuit(a, std::nullopt));
  EXPECT_FALSE(shell::SameCircuit(std::nullopt, a));
  EXPECT_TRUE(shell::SameCircuit(a, a));
  // Every round starts from a fresh copy and changes one number, one from each of the five members
  // and at varying positions, so a comparison that skips a member is noticed.
  for (int field = 0; field < 5; ++field) {
    SCOPED_TRACE(field);
    report::Circuit b = a;
    float* const fields[] = {&b.emf, &b.line[1], &b.neutral[0], &b.z1[3], &b.z2[2]};
    *fields[field] += 1;
    EXPECT_FALSE(shell::SameCircuit(a, b));
  }
}

TEST(WebDownloads, TheReportsFilesForEveryLoadFactor) {
  Session s;
  s.start_up();
  EnterWorkedExample();
  // No results page has been run in this session: the report computes everything from the circuit
  // it is given.
  const auto files = shell::ReportDownloads(report::CircuitOf(circuit));
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.name);
  // Order counts as well as names, because the checks below pick files by index and take the
  // report as the last one. The list comes to 32: six files, two diagrams for each of twelve
  // factors, the circuit and the report.
  std::vector<std::string> want = {"threephase.txt",  "threephase.csv",      "threephase-ru.csv",
                                   "threephase.json", "curves-voltages.svg", "curves-currents.svg"};
  // The factor stored as 1e-10 appears in the names as plain 0.
  for (const char* beta : {"0", "0.5", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}) {
    want.push_back(std::string("vectors-voltages-beta-") + beta + ".svg");
    want.push_back(std::string("vectors-currents-beta-") + beta + ".svg");
  }
  want.push_back("circuit.svg");
  want.push_back(shell::kReportFile);
  ASSERT_EQ(names, want);
  // β = 1 of the worked example: UA 90.54 V.
  EXPECT_NE(files[1].bytes.find("\r\n1,90.5"), std::string::npos) << files[1].bytes;
  // The Russian table separates fields with semicolons and writes a decimal comma, so the same row
  // reads differently from the one in files[1].
  EXPECT_NE(files[2].bytes.find("\r\n1;90,5"), std::string::npos) << files[2].bytes;
  EXPECT_NE(files[0].bytes.find("90.54"), std::string::npos) << files[0].bytes;
  EXPECT_NE(files[3].bytes.find("\"emf_V\": 100"), std::string::npos) << files[3].bytes;
  // The report shows the diagrams of β = 0, 1 and 10, as --report does.
  const std::string& html = files.back().bytes;
  for (const char* beta : {"0", "1", "10"}) {
    // The closing quote is part of the search; without it the id for 10 would also satisfy the
    // search for 1.
    EXPECT_NE(html.find(std::string("id=\"vectors-currents-beta-") + beta + "\""),
              std::string::npos)
        << beta;
  }
  EXPECT_EQ(html.find("id=\"vectors-currents-beta-0.5\""), std::string::npos);
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    // The last dot is taken because names such as vectors-voltages-beta-0.5.svg contain an earlier
    // one.
    const std::string ext = f.name.substr(f.name.rfind('.'));
    const std::map<std::string, std::string> mime = {{".txt", "text/plain;charset=utf-8"},
                                                     {".csv", "text/csv"},
                                                     {".json", "application/json"},
                                                     {".svg", "image/svg+xml"},
                                                     {".html", "text/html;charset=utf-8"}};
    // An extension missing from the map makes at throw, so a new kind of file fails here until its
    // type is listed.
    EXPECT_EQ(f.mime, mime.at(ext));
    if (ext == ".svg") {
      EXPECT_TRUE(f.bytes.starts_with("<svg") || f.bytes.starts_with("<?xml"));
    }
  }
}

TEST(WebDownloads, TheWorkingOfEveryLoadFactorBesideThem) {
  Session s;
  s.start_up();
  EnterWorkedExample();
  const auto parts = shell::WorkingParts(report::CircuitOf(circuit));
  ASSERT_EQ(parts.size(), 13u);
  EXPECT_EQ(parts[0].name, "working.css");
  EXPECT_EQ(parts[0].mime, "text/css");
  // Part 0 is the style sheet, so the factors start at 1: part 1 is β = 0, part 2 is 0.5, and part
  // 3, examined below, is β = 1.
  size_t k = 1;
  for (const char* beta : {"0", "0.5", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}) {
    SCOPED_TRACE(beta);
    const auto& part = parts[k++];
    EXPECT_EQ(part.name, std::string("working-beta-") + beta + ".html");
    EXPECT_EQ(part.mime, "text/html");
    EXPECT_NE(part.bytes.find(std::string("Ход решения, β = ") + beta + "</h2>"),
              std::string::npos);
    EXPECT_NE(part.bytes.find("<mfrac>"), std::string::npos);
  }
  // β = 1 of the worked example: UA 90.54 V at −5.194°, as the table has it.
  EXPECT_NE(parts[3].bytes.find("<mn>90.54</mn><mo>∠</mo><mrow><mo>−</mo><mn>5.194</mn>"),
            std::string::npos);
}

// Made while the about window waits over the results: the report solves on
// data of its own, and nothing of the running program may change (F5 stays
// off while about is open).
TEST(WebDownloads, MakingThemLeavesTheRunningProgramAsItWas) {
  ResultsSession s;
  s.start_up();
  EnterWorkedExample();
  bool made = false;
  std::vector<uint16_t> before_about;
  // The callbacks run as their keys are delivered at waits, so this snapshot shows the results
  // page just before F5 opens the about window over it.
  s.script().key_at_wait(kF5, [&] { before_about = Snapshot(); });
  s.script().key_at_wait(kEnter, [&] {
    // Copied by value, so that later changes to the live data would show up as a difference.
    const model::CircuitData circuit_before = circuit;
    const auto screen_before = Snapshot();
    const auto windows_before = screen::win.WinCount;
    const auto saved_before = screen::win.WinSaveBuf;
    shell::ReportDownloads(report::CircuitOf(circuit));
    made = true;
    // std::tie holds references, not copies, so both circuits must still exist when the tuples are
    // compared. The result tables are compared separately below.
    auto inputs = [](const model::CircuitData& c) {
      return std::tie(c.SourceEmf, c.LineR, c.LineX, c.NeutralR, c.NeutralX, c.Z1R, c.Z1Xc, c.Z1XL,
                      c.Z1Rint, c.Z2R, c.Z2Xc, c.Z2XL, c.Z2Rint, c.SourceEntered, c.LoadEntered,
                      c.LoadFactor, c.Pi);
    };
    EXPECT_EQ(inputs(circuit), inputs(circuit_before));
    EXPECT_EQ(circuit.UResult, circuit_before.UResult);
    EXPECT_EQ(circuit.IResult, circuit_before.IResult);
    EXPECT_EQ(Snapshot(), screen_before);
    EXPECT_EQ(screen::win.WinCount, windows_before);
    EXPECT_EQ(screen::win.WinSaveBuf, saved_before);
    EXPECT_FALSE(platform::keyboard.enabled(platform::Trap::F5));
    EXPECT_TRUE(platform::keyboard.enabled(platform::Trap::F10));
  });
  // Holds Esc back until no window is open, so the page is captured after about has closed and not
  // while it still covers the results.
  const auto results_page = [&] { return s.script().waiting && screen::win.WinCount == 0; };
  std::vector<uint16_t> page;
  s.script().key_at_wait(
      kEsc, [&] { page = Snapshot(); }, results_page);
  RunResults(s);
  // The expectations inside the Enter callback count only if it ran; without this check a key that
  // was never delivered would let the test pass.
  ASSERT_TRUE(made);
  EXPECT_TRUE(s.keys().script_done());
  EXPECT_EQ(page, before_about) << "the results page after about closed";
}

}  // namespace
