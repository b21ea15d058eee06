// What the screens of a key sequence would cost if every one were painted
// from scratch: the baseline beside which bench/run.py puts the bytes the
// program really sends.
//
//     full_repaint KEY...
//
// KEY is a key name (Down, Up, Left, Right, PgDn, PgUp, Home, End, Enter,
// Esc, Backspace, F1, F5, F10) or a single character. The keys are typed
// into the whole program with no terminal, one each time it waits, as a
// user types them, and every frame it presents that differs from the one
// before is kept. Then each kept frame is shown through the terminal
// backend on standard output with curses told that the terminal holds
// nothing, so it sends the frame in full. After each frame comes the marker
// ESC _ tp <step> ESC \ (an APC string, which terminals ignore); step 0 is
// the start, step k the answer to the k-th key. A marker with step "init"
// ends the backend's own set-up.
#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/misuse.h"
#include "platform/terminal.h"
#include "shell/main_loop.h"

namespace {

using platform::ExtendedKey;
using platform::Key;
using platform::PlainKey;

struct Frame {
  int step;
  platform::DisplayMemory memory;
  platform::Console cursor;
};

bool SameLook(const Frame& f, const platform::DisplayMemory& m, const platform::Console& c) {
  constexpr size_t kShown = platform::kScreenRows * platform::kColumns;
  if (!std::equal(m.cell.begin(), m.cell.begin() + kShown, f.memory.cell.begin())) return false;
  if (c.cursor_visible != f.cursor.cursor_visible) return false;
  return !c.cursor_visible || (c.row == f.cursor.row && c.col == f.cursor.col);
}

// Types the keys as HeadlessBackend does, and keeps what changed on screen.
class Recorder : public platform::Backend {
 public:
  explicit Recorder(std::vector<Key> keys) : keys_(std::move(keys)) {}

  void present(const platform::DisplayMemory& m, const platform::Console& c) override {
    if (!frames.empty() && SameLook(frames.back(), m, c)) return;
    frames.push_back({step_, m, c});
  }
  void read_keys(std::deque<Key>& out, int timeout_ms) override {
    if (timeout_ms >= 0) return;  // keys come only to a program that waits
    if (step_ == static_cast<int>(keys_.size())) throw platform::ScriptEnd{};
    out.push_back(keys_[static_cast<size_t>(step_++)]);
  }
  void beep() override {}

  std::vector<Frame> frames;

 private:
  std::vector<Key> keys_;
  int step_ = 0;
};

bool ParseKey(const std::string& name, Key& key) {
  static const std::map<std::string, Key> kNamed = {
      {"Down", ExtendedKey(platform::scan::kDown)}, {"Up", ExtendedKey(platform::scan::kUp)},
      {"Left", ExtendedKey(platform::scan::kLeft)}, {"Right", ExtendedKey(platform::scan::kRight)},
      {"PgDn", ExtendedKey(platform::scan::kPgDn)}, {"PgUp", ExtendedKey(platform::scan::kPgUp)},
      {"Home", ExtendedKey(platform::scan::kHome)}, {"End", ExtendedKey(platform::scan::kEnd)},
      {"F1", ExtendedKey(platform::scan::kF1)},     {"F5", ExtendedKey(platform::scan::kF5)},
      {"F10", ExtendedKey(platform::scan::kF10)},   {"Enter", PlainKey(platform::kEnter)},
      {"Esc", PlainKey(platform::kEsc)},            {"Backspace", PlainKey(platform::kBackspace)},
  };
  if (const auto it = kNamed.find(name); it != kNamed.end()) {
    key = it->second;
    return true;
  }
  if (name.size() == 1 && static_cast<unsigned char>(name[0]) < 0x80) {
    key = PlainKey(static_cast<uint8_t>(name[0]));
    return true;
  }
  return false;
}

void Marker(const std::string& step) {
  std::fflush(stdout);
  const std::string text = "\x1b_tp " + step + "\x1b\\";
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Key> keys;
  for (int i = 1; i < argc; ++i) {
    Key k;
    if (!ParseKey(argv[i], k)) {
      std::fprintf(stderr, "full_repaint: unknown key \"%s\"\n", argv[i]);
      return 2;
    }
    keys.push_back(k);
  }

  Recorder recorder(keys);
  platform::SetBackend(&recorder);
  int status = 0;
  try {
    shell::RunProgram();
  } catch (const platform::ProgramExit& e) {
    status = e.status;
  } catch (const platform::ScriptEnd&) {
    // The keys ran out while the program waited: the frames so far count.
  }
  std::vector<Frame> frames = std::move(recorder.frames);

  std::string error;
  auto terminal = platform::TerminalBackend::Open(error);
  if (!terminal) {
    std::fprintf(stderr, "full_repaint: %s\n", error.c_str());
    return 1;
  }
  Marker("init");
  for (const Frame& f : frames) {
    clearok(curscr, TRUE);
    terminal->present(f.memory, f.cursor);
    Marker(std::to_string(f.step));
  }
  terminal->close();
  return status;
}
