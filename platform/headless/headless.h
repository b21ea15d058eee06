// A backend without a terminal, for tests: keys come from a script, the
// display memory is read directly, beeps are counted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform {

// Thrown when the program waits for a key and the script has none left
// that can ever arrive; ends a scripted run.
struct ScriptEnd {};

class HeadlessBackend : public Backend {
 public:
  // Keys typed as a user does: each arrives when the program next waits
  // for a key, in the order scripted.
  void type(const Key& key);
  void type(const std::vector<Key>& keys);
  // Plain characters of a CP866 string, one key each.
  void type_text(const std::string& cp866);
  // A key that arrives at the first safe point at which `when` holds,
  // waiting or not: "F1 pressed while row 6 is solved".
  void type_at(const Key& key, std::function<bool()> when);

  void present(const DisplayMemory&, const Console&) override { ++presents; }
  void read_keys(std::deque<Key>& out, int timeout_ms) override;
  void beep() override { ++beeps; }

  // Runs each time the program waits for a key, before one is handed out:
  // the moment to look at a finished screen.
  std::function<void()> on_wait;

  bool script_done() const { return next_ == events_.size(); }

  int beeps = 0;
  int presents = 0;
  long safe_points = 0;

 private:
  struct Event {
    Key key;
    std::function<bool()> when;  // empty: at the next wait
  };
  std::vector<Event> events_;
  size_t next_ = 0;
};

}  // namespace platform
