// Random key streams through the whole program, with the program's
// invariants checked at every safe point. A failing stream is shrunk to the
// shortest one that still fails and printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/misuse.h"
#include "model/circuit_data.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "screen/window_stack.h"
#include "shell/main_loop.h"
#include "tests/support/screens.h"

namespace {

using platform::ExtendedKey;
using platform::Key;
using platform::PlainKey;

struct SoakKey {
  Key key;
  bool early;  // arrives at the next safe point, not at the next wait
};

struct Failure {
  std::string what;
};

// Text that is no number reads as 0. For SOAK_KEYS that means no run at all, and the test then
// fails because no main menu was seen.
long EnvLong(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v ? std::atol(v) : fallback;
}

// The stream depends on the seed alone, so a failing run can be repeated. The bounds below are
// cumulative, per thousand keys: digits take 300, Enter 250, and F10 just 1, about three program
// exits in a stream of 3000.
std::vector<SoakKey> Generate(uint64_t seed, size_t count) {
  std::mt19937_64 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
  // The order matters: pick(8) draws from the first eight codes only, while the last band of the
  // chain draws from all thirteen.
  const uint8_t scans[] = {72, 80, 75, 77, 73, 81, 71, 79, 82, 83, 60, 61, 62};
  std::vector<SoakKey> keys;
  keys.reserve(count);
  while (keys.size() < count) {
    const int r = pick(1000);
    Key k;
    if (r < 300) k = PlainKey(static_cast<uint8_t>('0' + pick(10)));
    else if (r < 330) k = PlainKey('.');
    else if (r < 350) k = PlainKey('-');
    else if (r < 600) k = PlainKey(13);
    else if (r < 650) k = PlainKey(27);
    else if (r < 680) k = PlainKey(8);
    else if (r < 830) k = ExtendedKey(scans[pick(8)]);
    else if (r < 860) k = ExtendedKey(59);  // F1
    else if (r < 885) k = ExtendedKey(63);  // F5
    else if (r < 886) k = ExtendedKey(68);  // F10, now and then
    else if (r < 930) k = PlainKey(static_cast<uint8_t>(pick(256)));
    else if (r < 950) k = ExtendedKey(static_cast<uint8_t>(pick(256)));
    else k = ExtendedKey(scans[pick(13)]);
    keys.push_back({k, pick(100) < 5});
  }
  return keys;
}

bool Finite(float v) { return std::isfinite(v); }

// Every cell of a results field shows part of a number.
bool NumberCells(int row, int col, int width) {
  for (int c = col; c < col + width; ++c) {
    const uint8_t ch = platform::video.char_at(row, c);
    if (!(ch == ' ' || ch == '-' || ch == '.' || ch == '%' || (ch >= '0' && ch <= '9')))
      return false;
  }
  return true;
}

// Judges the screen and the circuit data from outside the program. As a window probe it keeps its
// own copy of what each window covers, indexed by window number, and compares it when that window
// goes. The check methods are called by SoakBackend while the program reads keys. A broken rule is
// thrown as a Failure.
class Checker : public screen::WindowProbe {
 public:
  void opened(int n) override {
    // The cells are read here as the expected picture for removed, so this must run before the
    // window is drawn.
    Rect r = SavedRect(n);
    std::vector<uint16_t> cells;
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x) cells.push_back(Cell(r.row + y, r.col + x));
    // Window numbers are used as indices, so n needs n + 1 slots. The vector never shrinks, and a
    // later window with the same number overwrites the slot.
    if (static_cast<int>(saved_.size()) < n + 1) saved_.resize(n + 1);
    saved_[n] = {r, cells};
  }
  void removed(int n) override {
    const auto& [r, cells] = saved_[n];
    // k advances in the same row by row order in which opened stored the cells; both loops must
    // change together.
    size_t k = 0;
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x)
        if (Cell(r.row + y, r.col + x) != cells[k++]) {
          Fail("window " + std::to_string(n) + " did not restore row " + std::to_string(r.row + y) +
               " col " + std::to_string(r.col + x));
        }
  }

  // At every safe point.
  void check() {
    const int n = screen::CurrentWindow();
    if (n < 0 || n > 6) Fail("window depth " + std::to_string(n));
    // The main menu is always the only window when it shows.
    for (int i = 2; i <= n; ++i) {
      if (testing_support::IsMainMenuWindow(i) && screen::win.WinAttr[i] == 95)
        Fail("main menu over other windows");
    }
    // Both tables are used from index 1: eight quantities for each of the twelve load factors.
    // They are checked at every read of keys, whether or not a results page is showing.
    for (int q = 1; q <= 8; ++q)
      for (int k = 1; k <= 12; ++k)
        if (!Finite(model::circuit.UResult[q][k]) || !Finite(model::circuit.IResult[q][k]))
          Fail("non-finite result");
  }

  // While the main menu waits, every form has been left: the values are
  // those it accepted. (Inside a form they are legitimately anything typed,
  // even a refused 4550 until the message bar is dismissed.)
  void check_main_menu() {
    using model::circuit;
    if (screen::CurrentWindow() != 1 || !testing_support::IsMainMenuWindow(1)) return;
    ++main_menus;
    if (circuit.SourceEntered == 1) {
      for (float v :
           {circuit.SourceEmf, circuit.LineR, circuit.LineX, circuit.NeutralR, circuit.NeutralX}) {
        // Written as a negated range so that NaN, for which every comparison is false, fails as
        // well. Zero is refused here but allowed for the load values below.
        if (!(v > 0 && v <= 999)) Fail("source value out of range: " + std::to_string(v));
      }
    }
    if (circuit.LoadEntered == 1) {
      for (float v : {circuit.Z1Xc, circuit.Z1XL, circuit.Z1Rint, circuit.Z2Xc, circuit.Z2XL,
                      circuit.Z2Rint}) {
        if (!(v >= 0 && v <= 999)) Fail("load value out of range: " + std::to_string(v));
      }
      for (float r : {circuit.Z1R, circuit.Z2R}) {
        // A resistance may lie outside 0 to 999 only when it is exactly the marker of an absent
        // branch.
        if (!((r >= 0 && r <= 999) || r == model::ABSENT_BRANCH_R)) Fail("load R out of range");
      }
      if (circuit.Z1XL == 0 && circuit.Z1Rint != 0) Fail("Z1 Rint without XL");
      if (circuit.Z2XL == 0 && circuit.Z2Rint != 0) Fail("Z2 Rint without XL");
    }
  }

  // While the results page waits with nothing over it.
  void check_results_page() {
    if (screen::CurrentWindow() != 0) return;
    // The page is recognised by two characters at fixed places. If its layout moves, this returns
    // early and the fields go unchecked; only the printed page count would show it.
    if (platform::video.char_at(9, 7) != 204 || platform::video.char_at(22, 73) != 188) return;
    // Twelve rows, 10 to 21, and in each the column and width of its five fields.
    for (int row = 10; row <= 21; ++row) {
      for (auto [col, width] : {std::pair{11, 4}, {23, 8}, {35, 8}, {49, 8}, {62, 8}}) {
        if (!NumberCells(row, col, width))
          Fail("results field at row " + std::to_string(row) + " col " + std::to_string(col) +
               " is not a number");
      }
    }
    ++result_pages;
  }

  long result_pages = 0;
  long main_menus = 0;

 private:
  struct Rect {
    int row, col, h, w;
  };
  // Rows and columns count from 1 and a row has 80 cells, so row 5, column 16 is cell 4 * 80 + 15
  // = 335.
  static uint16_t Cell(int row, int col) {
    return platform::video.cell[static_cast<size_t>((row - 1) * 80 + (col - 1))];
  }
  // The area a window covers, shadow included. A shadow adds one row below and two columns, on the
  // left for kind 1 and on the right for kind 2. A window of 5 rows by 10 columns at (5, 5) thus
  // covers 6 by 12 cells, from column 3 with kind 1 and from column 5 with kind 2.
  static Rect SavedRect(int n) {
    const auto& w = screen::win;
    if (w.WinShadow[n] == 1)
      return {w.WinRow[n], w.WinCol[n] - 2, w.WinHeight[n] + 1, w.WinWidth[n] + 2};
    if (w.WinShadow[n] == 2)
      return {w.WinRow[n], w.WinCol[n], w.WinHeight[n] + 1, w.WinWidth[n] + 2};
    return {w.WinRow[n], w.WinCol[n], w.WinHeight[n], w.WinWidth[n]};
  }
  // Failure does not derive from std::exception, so RunOnce catches it in a clause of its own and
  // keeps its text without the "exception: " prefix that Shrink would take for the kind.
  [[noreturn]] static void Fail(const std::string& what) { throw Failure{what}; }

  std::vector<std::pair<Rect, std::vector<uint16_t>>> saved_;
};

// Feeds the keys and runs the checks at the moments the program asks for input. It holds
// references to the key list and the checker, so both must outlive it.
class SoakBackend : public platform::Backend {
 public:
  SoakBackend(const std::vector<SoakKey>& keys, Checker& checker)
      : keys_(keys), checker_(checker) {}
  void present(const platform::DisplayMemory&, const platform::Console&) override {}
  void beep() override {}
  void read_keys(std::deque<Key>& out, int timeout_ms) override {
    checker_.check();
    // A negative timeout means the program blocks for a key; otherwise it only polls. The page and
    // menu checks belong to waits, when the screen is complete.
    const bool waiting = timeout_ms < 0;
    if (waiting) {
      checker_.check_results_page();
      checker_.check_main_menu();
    }
    // At most one key goes out per call, in order. A key that is not early stays back during polls
    // and also holds up any early key behind it.
    if (next_ < keys_.size() && (waiting || keys_[next_].early)) {
      out.push_back(keys_[next_++].key);
      return;
    }
    // With no keys left a poll simply returns nothing, but a wait would never end, so the run is
    // stopped by this exception.
    if (waiting) throw platform::ScriptEnd{};
  }
  size_t delivered() const { return next_; }

 private:
  const std::vector<SoakKey>& keys_;
  Checker& checker_;
  size_t next_ = 0;
};

struct RunResult {
  std::optional<std::string> failure;
  long result_pages = 0;
  long main_menus = 0;
  size_t delivered = 0;
  int exits = 0;
};

// One fresh program fed with `keys`; F10 ends it and a new one takes the
// rest of the keys.
RunResult RunOnce(const std::vector<SoakKey>& keys) {
  RunResult result;
  // One checker serves all restarts, so its counters already hold running totals; that is why they
  // are assigned to the result below, while delivered, counted per backend, is added.
  Checker checker;
  size_t start = 0;
  // Equality is allowed so that an empty list still runs the program once, and so that an exit on
  // the very last key is followed by one more start.
  while (start <= keys.size()) {
    // A named copy, because the backend keeps a reference to it for the whole run.
    const std::vector<SoakKey> rest(keys.begin() + static_cast<long>(start), keys.end());
    SoakBackend backend(rest, checker);
    testing_support::ResetProgram();
    platform::SetBackend(&backend);
    screen::window_probe = &checker;
    bool exited = false;
    try {
      shell::RunProgram();
    } catch (const platform::ScriptEnd&) {
    } catch (const platform::ProgramExit& e) {
      exited = true;
      ++result.exits;
      if (e.status != 0) result.failure = "exit status " + std::to_string(e.status);
    } catch (const Failure& f) {
      result.failure = f.what;
    } catch (const std::exception& e) {
      result.failure = std::string("exception: ") + e.what();
    }
    // Both globals point at locals of this function, so they are cleared on every outcome before
    // those locals go.
    screen::window_probe = nullptr;
    platform::SetBackend(nullptr);
    result.result_pages = checker.result_pages;
    result.main_menus = checker.main_menus;
    result.delivered += backend.delivered();
    if (result.failure || !exited) break;
    start += backend.delivered();
  }
  return result;
}

// The classic halving shrink: drop chunks while the same failure stays.
std::vector<SoakKey> Shrink(std::vector<SoakKey> keys, const std::string& failure) {
  // Only the text before the first colon has to match, so "source value out of range: 1000.000000"
  // may shrink to a stream that fails with another value. Text without a colon is compared whole.
  const std::string kind = failure.substr(0, failure.find(':'));
  auto same = [&](const RunResult& r) { return r.failure && r.failure->rfind(kind, 0) == 0; };
  size_t chunk = keys.size() / 2;
  while (chunk >= 1) {
    bool removed = false;
    // After a successful cut the position stays, since the next chunk has moved into it. A size is
    // repeated until a whole pass removes nothing, then halved; 3000 keys start with chunks of
    // 1500. At the end no single key can be dropped.
    for (size_t at = 0; at + chunk <= keys.size();) {
      std::vector<SoakKey> trial(keys.begin(), keys.begin() + static_cast<long>(at));
      trial.insert(trial.end(), keys.begin() + static_cast<long>(at + chunk), keys.end());
      if (same(RunOnce(trial))) {
        keys = std::move(trial);
        removed = true;
      } else {
        at += chunk;
      }
    }
    if (!removed) chunk /= 2;
  }
  return keys;
}

// Extended keys print their scan code and plain keys their character code, with "!" for an early
// key: an early F1 followed by Enter gives "ext59! chr13".
std::string Describe(const std::vector<SoakKey>& keys) {
  std::ostringstream s;
  for (const auto& k : keys) {
    if (k.key.size() == 2) s << "ext" << int(static_cast<uint8_t>(k.key[1]));
    else s << "chr" << int(static_cast<uint8_t>(k.key[0]));
    s << (k.early ? "! " : " ");
  }
  return s.str();
}

TEST(Soak, RandomKeyStreamsKeepTheProgramSound) {
  const uint64_t seed = static_cast<uint64_t>(EnvLong("SOAK_SEED", 20261222));
  const long total = EnvLong("SOAK_KEYS", 200000);
  const size_t per_run = 3000;
  long pages = 0, menus = 0, delivered = 0, generated = 0;
  // Whole streams are run, so the default 200000 keys become 67 streams, 201000 keys. Each has its
  // own seed, and the one printed on failure can be given as SOAK_SEED to make that stream the
  // first.
  for (long done = 0, run = 0; done < total; done += static_cast<long>(per_run), ++run) {
    const auto keys = Generate(seed + static_cast<uint64_t>(run), per_run);
    const RunResult r = RunOnce(keys);
    pages += r.result_pages;
    menus += r.main_menus;
    delivered += static_cast<long>(r.delivered);
    generated += static_cast<long>(keys.size());
    if (r.failure) {
      const auto shortest = Shrink(keys, *r.failure);
      FAIL() << "seed " << seed + static_cast<uint64_t>(run) << ": " << *r.failure
             << "\nshortest keys (" << shortest.size() << "): " << Describe(shortest)
             << "\nfails with: " << RunOnce(shortest).failure.value_or("?");
    }
  }
  // The streams must reach the program and its screens, or nothing was
  // proved.
  EXPECT_GE(delivered, generated * 99 / 100);
  EXPECT_GT(menus, 0);
  std::printf("soak: %ld keys delivered, %ld main menus, %ld results pages checked\n", delivered,
              menus, pages);
}

// The checker itself must catch a broken invariant, or the soak proves
// nothing.
TEST(Soak, CheckerCatchesAWindowThatDoesNotRestore) {
  Checker checker;
  platform::HeadlessBackend backend;
  testing_support::ResetProgram();
  platform::SetBackend(&backend);
  screen::CreateWindowStack();
  screen::window_probe = &checker;
  screen::MakeWindow(5, 5, 5, 10, 0x70, 2, 2, 0);
  // Changes one bit in the program's save buffer but not in the checker's copy, so the restored
  // screen must differ from it.
  screen::win.WinSaveBuf[3] ^= 0x0100;  // a corrupted save block
  EXPECT_THROW(screen::RemoveWindow(), Failure);
  screen::window_probe = nullptr;
  model::circuit.SourceEntered = 1;
  // Just above the limit of 999. The check runs only with the main menu as window 1, so the
  // removal that threw must already have counted its window out.
  model::circuit.SourceEmf = 1000;
  screen::MakeWindow(10, 18, 6, 46, 95, 2, 2, 0);
  EXPECT_THROW(checker.check_main_menu(), Failure);
  model::circuit.UResult[3][4] = std::nanf("");
  EXPECT_THROW(checker.check(), Failure);
  platform::SetBackend(nullptr);
}

}  // namespace
