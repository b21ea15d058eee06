// The keyboard: keys queue in arrival order, while F1, F5 and F10 can be
// trapped, each with a handler that runs at the next safe point instead of
// the key reaching the running screen.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <optional>

#include "platform/keys.h"

namespace platform {

enum class Trap { F1 = 0, F5 = 1, F10 = 2 };

class Keyboard {
 public:
  using Handler = std::function<void()>;

  void bind(Trap trap, Handler handler);
  void enable(Trap trap, bool on);
  bool enabled(Trap trap) const;

  // A safe point: takes what has arrived without waiting and runs the
  // handler of a trapped key. Does nothing inside an atomic region.
  void step();
  // step, then the next key for the running screen, if any.
  std::optional<Key> poll();
  // Sleeps until a key for the running screen is there (running trapped
  // handlers meanwhile) and hands it out. The screen is presented first.
  Key wait();

  // Window bookkeeping must never be interrupted by a handler.
  class Atomic {
   public:
    explicit Atomic(Keyboard& k) : k_(k) { ++k_.atomic_; }
    ~Atomic() { --k_.atomic_; }
    Atomic(const Atomic&) = delete;
    Atomic& operator=(const Atomic&) = delete;

   private:
    Keyboard& k_;
  };

  void reset();

 private:
  struct Slot {
    bool on = false;
    Handler handler;
  };
  void take(int timeout_ms);
  void classify();
  static std::optional<Trap> TrapOf(const Key& key);

  std::array<Slot, 3> traps_{};
  std::deque<Key> incoming_;  // arrived, not yet looked at
  std::deque<Key> queue_;  // for the running screen
  int atomic_ = 0;
};

inline Keyboard keyboard;

}  // namespace platform
