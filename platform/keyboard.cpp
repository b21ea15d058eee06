/*
 * Moves keys from the backend into incoming_, then sorts them: a trapped key runs its handler, the
 * others join queue_. wait, poll and step share this path, and a handler may itself read keys
 * through it.
 */
#include "platform/keyboard.h"

#include <utility>

#include "base/misuse.h"
#include "platform/backend.h"
#include "platform/display.h"

namespace platform {

void Keyboard::bind(Trap trap, Handler handler) {
  traps_[static_cast<int>(trap)].handler = std::move(handler);
}

void Keyboard::enable(Trap trap, bool on) { traps_[static_cast<int>(trap)].on = on; }

bool Keyboard::enabled(Trap trap) const { return traps_[static_cast<int>(trap)].on; }

std::optional<Trap> Keyboard::TrapOf(const Key& key) {
  if (!IsExtended(key)) return std::nullopt;
  switch (static_cast<uint8_t>(key[1])) {
    case scan::kF1:
      return Trap::F1;
    case scan::kF5:
      return Trap::F5;
    case scan::kF10:
      return Trap::F10;
    default:
      return std::nullopt;
  }
}

void Keyboard::take(int timeout_ms) { CurrentBackend().read_keys(incoming_, timeout_ms); }

void Keyboard::classify() {
  while (!incoming_.empty()) {
    Key key = std::move(incoming_.front());
    incoming_.pop_front();
    const auto trap = TrapOf(key);
    if (trap && traps_[static_cast<int>(*trap)].on && traps_[static_cast<int>(*trap)].handler) {
      // The handler sees only keys pressed after its own; those queued
      // before belong to the interrupted screen and go back in front.
      std::deque<Key> interrupted = std::exchange(queue_, {});
      // A copy, since the handler may rebind its own slot or call reset while running.
      const Handler handler = traps_[static_cast<int>(*trap)].handler;
      handler();
      // With A queued earlier and B left unread by the handler, the screen gets A, then B.
      interrupted.insert(interrupted.end(), queue_.begin(), queue_.end());
      queue_ = std::move(interrupted);
    } else {
      queue_.push_back(std::move(key));
    }
  }
}

void Keyboard::step() {
  if (atomic_ > 0) return;
  take(0);
  classify();
}

std::optional<Key> Keyboard::poll() {
  step();
  if (queue_.empty()) return std::nullopt;
  Key key = std::move(queue_.front());
  queue_.pop_front();
  return key;
}

Key Keyboard::wait() {
  // step does nothing in an atomic region, so an empty queue_ would never fill and the loop never
  // end.
  if (atomic_ > 0) Misuse("keyboard wait inside window bookkeeping");
  for (;;) {
    if (auto key = poll()) return *key;
    CurrentBackend().present(video, console);
    // Fills only incoming_; the next poll sorts it, and if a handler consumed the key, the loop
    // sleeps again.
    take(-1);
  }
}

void Keyboard::reset() {
  traps_ = {};
  incoming_.clear();
  queue_.clear();
  atomic_ = 0;
}

}  // namespace platform
