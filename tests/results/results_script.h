// Circuits and key scripts shared by the results tests.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "entry/screen_frame.h"
#include "model/circuit_data.h"
#include "platform/cp866.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "results/results_module.h"
#include "tests/support/session.h"

namespace results_script {

using testing_support::Key;
using testing_support::Session;

// The circuit the forms would leave for: 100 V, line 1 + j1, neutral
// 2 + j1, Z1 a 10 ohm resistor, Z2 absent.
inline void EnterWorkedExample() {
  auto& c = model::circuit;
  c.SourceEmf = 100;
  c.LineR = 1;
  c.LineX = 1;
  c.NeutralR = 2;
  c.NeutralX = 1;
  c.Z1R = 10;
  c.Z1Xc = c.Z1XL = c.Z1Rint = 0;
  c.Z2R = model::ABSENT_BRANCH_R;
  c.Z2Xc = c.Z2XL = c.Z2Rint = 0;
  c.SourceEntered = c.LoadEntered = 1;
}

// The same load behind a line and neutral that put the star point of the
// unloaded phase A on the negative real axis.
inline void EnterNegativeAxisExample() {
  EnterWorkedExample();
  model::circuit.LineX = 1.1f;
  model::circuit.NeutralR = 1;
  model::circuit.NeutralX = 0.1f;
}

// The headless script, told whether the program is sleeping for a key or
// only passing a safe point: a key can then be given exactly where a
// screen waits, complete, with nothing half written.
class WaitingScript : public platform::HeadlessBackend {
 public:
  void read_keys(std::deque<Key>& out, int timeout_ms) override {
    waiting = timeout_ms < 0;
    HeadlessBackend::read_keys(out, timeout_ms);
  }
  // `key` arrives at the next wait for which `when` holds, after `there`
  // ran at that moment.
  void key_at_wait(const Key& key, std::function<void()> there = {},
                   std::function<bool()> when = {}) {
    type_at(key, [this, there, when] {
      if (!waiting || (when && !when())) return false;
      if (there) there();
      return true;
    });
  }
  bool waiting = false;
};

// A session whose keys come from a WaitingScript.
class ResultsSession : public Session {
 public:
  ResultsSession() { drive(script_); }
  WaitingScript& script() { return script_; }

 private:
  WaitingScript script_;
};

// The results module as the main loop enters it: after the frame for
// the results.
inline testing_support::Outcome RunResults(Session& s) {
  return s.run([] {
    entry::DrawScreenFrame(3);
    results::ResultsModule();
  });
}

// The title cell's text: which page is shown.
inline std::string PageTitle() { return testing_support::Text(6, 37, 8); }

inline const char* kTitles[4] = {" Фаза А ", " Фаза B ", " Фаза C ", "Нейтраль"};

// Field columns of a row, in the order the page writes them.
inline constexpr int kFieldCols[4] = {23, 35, 49, 62};

inline std::string Field(int k, int field) {
  return testing_support::Text(k + 9, kFieldCols[field], 8);
}

}  // namespace results_script
