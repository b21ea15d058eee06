// One program, one session, a million random keys: whether it grows or
// slows as it goes. Keys are typed as a user types them, one each time the
// program waits; F10 is never among them, and Enter on the menu's last
// item (the way out) becomes Up, so the session never ends early.
//
//     soak_session [KEYS] [WINDOW]
//
// Prints one line of JSON: the time per key over the first and the last
// WINDOW keys, the resident memory after the first WINDOW keys and at the
// end, the peak, and how many keys were typed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/misuse.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "shell/main_loop.h"

namespace {

using platform::ExtendedKey;
using platform::Key;
using platform::PlainKey;

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::atol(line.c_str() + n + 1);
    }
  }
  return -1;
}

Key RandomKey(std::mt19937_64& rng) {
  static const std::vector<Key> kKeys = {
      ExtendedKey(platform::scan::kUp),   ExtendedKey(platform::scan::kDown),
      ExtendedKey(platform::scan::kLeft), ExtendedKey(platform::scan::kRight),
      ExtendedKey(platform::scan::kPgUp), ExtendedKey(platform::scan::kPgDn),
      ExtendedKey(platform::scan::kHome), ExtendedKey(platform::scan::kEnd),
      ExtendedKey(platform::scan::kF1),   ExtendedKey(platform::scan::kF5),
      PlainKey(platform::kEnter),         PlainKey(platform::kEnter),
      PlainKey(platform::kEsc),           PlainKey(platform::kBackspace),
  };
  const unsigned r = static_cast<unsigned>(rng() % 100);
  if (r < 40) return PlainKey(static_cast<uint8_t>("0123456789.,-"[rng() % 13]));
  if (r < 45) return PlainKey(static_cast<uint8_t>('a' + rng() % 26));
  return kKeys[rng() % kKeys.size()];
}

// The main menu is up with its bar on the way out.
bool OnTheWayOut() {
  platform::DisplayMemory& v = platform::video;
  return v.char_at(10, 18) == 201 && v.attr_at(14, 20) == 0x70 && v.attr_at(11, 20) != 0x70;
}

class SessionBackend : public platform::Backend {
 public:
  SessionBackend(long keys, long window) : keys_(keys), window_(window) {}

  void present(const platform::DisplayMemory&, const platform::Console&) override {}
  void beep() override {}
  void read_keys(std::deque<Key>& out, int timeout_ms) override {
    if (timeout_ms >= 0) return;  // keys come only to a program that waits
    const auto now = std::chrono::steady_clock::now();
    if (typed_ == 0) started_ = now;
    if (typed_ == window_) {
      first_window_s_ = std::chrono::duration<double>(now - started_).count();
      rss_after_first_kb_ = StatusKb("VmRSS");
    }
    if (typed_ == keys_ - window_) last_started_ = now;
    if (typed_ == keys_) {
      last_window_s_ = std::chrono::duration<double>(now - last_started_).count();
      throw platform::ScriptEnd{};
    }
    Key key = RandomKey(rng_);
    if (key == PlainKey(platform::kEnter) && OnTheWayOut()) key = ExtendedKey(platform::scan::kUp);
    out.push_back(key);
    ++typed_;
  }

  long typed_ = 0;
  double first_window_s_ = 0;
  double last_window_s_ = 0;
  long rss_after_first_kb_ = -1;

 private:
  long keys_;
  long window_;
  std::mt19937_64 rng_{20261224};
  std::chrono::steady_clock::time_point started_, last_started_;
};

}  // namespace

int main(int argc, char** argv) {
  const long keys = argc > 1 ? std::atol(argv[1]) : 1000000;
  const long window = argc > 2 ? std::atol(argv[2]) : 10000;
  if (keys < 2 * window || window < 1) {
    std::fprintf(stderr, "soak_session: KEYS must be at least twice WINDOW\n");
    return 2;
  }
  SessionBackend backend(keys, window);
  platform::SetBackend(&backend);
  const auto began = std::chrono::steady_clock::now();
  const char* ended = "script";
  try {
    shell::RunProgram();
    ended = "returned";
  } catch (const platform::ScriptEnd&) {
  } catch (const platform::ProgramExit&) {
    ended = "exit";
  }
  const double total =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf(
      "{\"keys\": %ld, \"ended\": \"%s\", \"seconds\": %.3f, \"first_us_per_key\": %.3f, "
      "\"last_us_per_key\": %.3f, \"rss_first_kb\": %ld, \"rss_end_kb\": %ld, \"hwm_kb\": %ld}\n",
      backend.typed_, ended, total, 1e6 * backend.first_window_s_ / static_cast<double>(window),
      1e6 * backend.last_window_s_ / static_cast<double>(window), backend.rss_after_first_kb_,
      StatusKb("VmRSS"), StatusKb("VmHWM"));
  return std::strcmp(ended, "script") == 0 && backend.typed_ == keys ? 0 : 1;
}
