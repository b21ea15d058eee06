// Every window that opens with the growing frame does so wherever the
// program opens it: a box from the centre, each frame around the one
// before, the last one the window itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/display.h"
#include "platform/headless/headless.h"
#include "screen/window_stack.h"
#include "tests/results/results_script.h"
#include "tests/support/screens.h"
#include "tests/support/session.h"

namespace {

using namespace testing_support;

using Box = std::tuple<int, int, int, int>;  // row, column, height, width

// Each frame of an opening animation, seen when it is held: the box of
// the opening window's colour inside the window's place.
class FrameRecorder : public platform::HeadlessBackend {
 public:
  void pace(std::chrono::microseconds) override {
    const auto& w = screen::win;
    const int n = screen::CurrentWindow();
    const Box window{w.WinRow[n], w.WinCol[n], w.WinHeight[n], w.WinWidth[n]};
    int top = 99, left = 99, bottom = 0, right = 0;
    for (int r = w.WinRow[n]; r < w.WinRow[n] + w.WinHeight[n]; ++r) {
      for (int c = w.WinCol[n]; c < w.WinCol[n] + w.WinWidth[n]; ++c) {
        if (platform::video.attr_at(r, c) != w.WinAttr[n]) continue;
        top = std::min(top, r);
        left = std::min(left, c);
        bottom = std::max(bottom, r);
        right = std::max(right, c);
      }
    }
    // Only the first opening of each place counts: a window opened again
    // grows over the look it left.
    if (done.count(window) != 0) return;
    const Box frame{top, left, bottom - top + 1, right - left + 1};
    frames[window].push_back(frame);
    if (frame == window) done.insert(window);
  }
  std::map<Box, std::vector<Box>> frames;
  std::set<Box> done;
};

// A session whose keys come from the recorder.
class RecordedSession : public Session {
 public:
  RecordedSession() { drive(recorder); }
  FrameRecorder recorder;
};

std::string Describe(const Box& b) {
  std::ostringstream out;
  out << '(' << std::get<0>(b) << ", " << std::get<1>(b) << ", " << std::get<2>(b) << ", "
      << std::get<3>(b) << ')';
  return out.str();
}

void ExpectGrowsFromTheCentre(const std::vector<Box>& frames, const Box& window) {
  ASSERT_GE(frames.size(), 2u) << "no opening animation";
  EXPECT_EQ(frames.back(), window);
  const auto [row, col, height, width] = window;
  const auto [r0, c0, h0, w0] = frames.front();
  // The first frame drawn is small (one of two rows draws nothing) and
  // stands in the middle.
  EXPECT_LE(h0, 4);
  EXPECT_LE(w0, 17);
  EXPECT_NEAR(2 * r0 + h0, 2 * row + height, 2) << Describe(frames.front());
  EXPECT_NEAR(2 * c0 + w0, 2 * col + width, 2) << Describe(frames.front());
  for (size_t i = 1; i < frames.size(); ++i) {
    const auto [r, c, h, w] = frames[i];
    const auto [pr, pc, ph, pw] = frames[i - 1];
    const bool around = r <= pr && c <= pc && r + h >= pr + ph && c + w >= pc + pw;
    EXPECT_TRUE(around && frames[i] != frames[i - 1])
        << Describe(frames[i]) << " does not grow around " << Describe(frames[i - 1]);
  }
}

// Keys that open a form and fill its cells, then these.
std::vector<Key> OpenTypeThen(int entry, std::initializer_list<std::string> cells,
                              const std::vector<Key>& then) {
  std::vector<Key> keys = OpenAndType(entry, cells);
  Append(keys, then);
  return keys;
}

struct WindowCase {
  const char* what;
  std::vector<Key> keys;  // up to the moment the window waits
  bool with_data;  // both forms accepted before the program starts
  Box window;
};

TEST(OpeningFrames, EveryGrowingWindowGrowsFromItsCentre) {
  const std::vector<WindowCase> cases = {
      {"main-menu help", {kF1}, false, {8, 5, 13, 70}},
      {"about", {kF5}, false, {5, 11, 17, 59}},
      {"source form", {kEnter}, false, {7, 7, 13, 67}},
      {"source help", {kEnter, kF1}, false, {11, 5, 12, 71}},
      {"element window",
       OpenTypeThen(1, {"1", "2", "3", "4", "5"}, {kDown, kEnter}),
       false,
       {19, 40, 5, 36}},
      {"load form", {kDown, kEnter}, false, {4, 6, 15, 69}},
      {"load help", {kDown, kEnter, kF1}, false, {9, 5, 14, 71}},
      // The dialog opens on "Изменить", the item the main menu returned.
      {"branch window", OpenAndType(2, {"10", "", "", "", "", "", ""}), false, {19, 44, 5, 30}},
      {"incomplete-data message", {kDown, kDown, kEnter}, false, {11, 24, 5, 28}},
      {"results help", {kDown, kDown, kEnter, kF1}, true, {11, 6, 8, 66}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedSession s;
    if (c.with_data) results_script::EnterWorkedExample();
    s.recorder.type(c.keys);
    const Outcome out = s.run_program();
    ASSERT_TRUE(out.script_ended);
    const auto& w = screen::win;
    const int n = screen::CurrentWindow();
    ASSERT_EQ(Box(w.WinRow[n], w.WinCol[n], w.WinHeight[n], w.WinWidth[n]), c.window)
        << "the window that waits";
    ExpectGrowsFromTheCentre(s.recorder.frames[c.window], c.window);
  }
}

}  // namespace
