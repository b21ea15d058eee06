// The terminal backend on its own, for the end-to-end tests: shows a chart
// of every character code and every attribute, and writes each key it
// receives to a log, so that a test can see exactly what arrived.
//
//   terminal_probe LOG [PACE_MS]
//
// Log lines: "ready", "poll-us N" (how long a read that must not wait took),
// "pace-start" and "pace-end" around a PACE_MS pause, then one line per key:
// the code of a plain key, "0:scan" for an extended one. F10 ends the probe.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/keys.h"
#include "platform/terminal/terminal.h"
#include "tests/support/probe_chart.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: terminal_probe LOG [PACE_MS]\n");
    return 2;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(std::fopen(argv[1], "w"), std::fclose);
  if (!log) return 2;
  auto say = [&](const std::string& line) {
    std::fprintf(log.get(), "%s\n", line.c_str());
    std::fflush(log.get());
  };

  std::string error;
  auto terminal = platform::TerminalBackend::Open(error);
  if (!terminal) {
    std::fprintf(stderr, "terminal_probe: %s\n", error.c_str());
    return 1;
  }
  auto memory = std::make_unique<platform::DisplayMemory>();
  platform::Console cursor;
  cursor.cursor_visible = false;
  testing_support::DrawProbeChart(*memory, "terminal probe");
  terminal->present(*memory, cursor);
  say("ready");

  std::deque<platform::Key> keys;
  const auto before = std::chrono::steady_clock::now();
  terminal->read_keys(keys, 0);
  const auto took = std::chrono::steady_clock::now() - before;
  say("poll-us " +
      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));

  const long pace_ms = argc > 2 ? std::atol(argv[2]) : 0;
  if (pace_ms > 0) {
    say("pace-start");
    terminal->pace(std::chrono::milliseconds(pace_ms));
    say("pace-end");
  }

  for (;;) {
    terminal->read_keys(keys, -1);
    while (!keys.empty()) {
      const platform::Key key = keys.front();
      keys.pop_front();
      say(testing_support::DescribeKey(key));
      if (key == platform::ExtendedKey(platform::scan::kF10)) {
        terminal->close("probe done\n");
        return 0;
      }
    }
    terminal->present(*memory, cursor);
  }
}
