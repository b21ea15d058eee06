// What stands between the program and the world: a terminal, or a script
// in tests.
#pragma once

#include <chrono>
#include <deque>

#include "platform/display.h"
#include "platform/keys.h"

namespace platform {

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows rows 1 to 25 of display memory.
  virtual void present(const DisplayMemory& memory, const Console& cursor) = 0;
  // Appends the keys that have arrived. timeout_ms: 0 returns at once,
  // -1 sleeps until at least one key is there. With 0, which comes at every
  // safe point, a backend may look at its input only after each frame
  // shown and every few milliseconds between: nobody can tell keys taken
  // at the next safe point from keys taken a moment later, before anything
  // new is on the screen.
  virtual void read_keys(std::deque<Key>& out, int timeout_ms) = 0;
  virtual void beep() = 0;
  // Holds the opening animation back after a frame, as the display once did.
  virtual void pace(std::chrono::microseconds) {}
};

// The backend in use; set by main or by a test before the program runs.
inline Backend* backend_in_use = nullptr;
void SetBackend(Backend* backend);
Backend& CurrentBackend();

void Beep();

// A colour adapter wrote one cell per horizontal scan line, so an opening
// window grew at about this pace per cell drawn.
inline constexpr long kMicrosecondsPerCell = 64;

// Presents one frame of an opening animation and holds it for its cells.
void ShowAnimationFrame(long cells);

}  // namespace platform
