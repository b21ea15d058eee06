// A web page: display memory painted into the page's character grid, keys
// from the page's keyboard events, the beep as a short tone. The program
// runs on the page's own thread; every wait gives the page back to the
// browser until a key, a timer or a click wakes the program again.
#pragma once

#include <functional>
#include <string_view>

#include "platform/backend.h"

namespace platform {

class BrowserBackend : public Backend {
 public:
  BrowserBackend();

  void present(const DisplayMemory& memory, const Console& cursor) override;
  void read_keys(std::deque<Key>& out, int timeout_ms) override;
  void beep() override;
  void pace(std::chrono::microseconds delay) override;

  // The program has ended: the last screen stays, the page offers to start
  // again, and this returns once the user has asked for that. `failure` is
  // a one-line reason when the program ended by an internal error.
  void ended(std::string_view failure = {});

  // Runs each time the program is about to sleep until a key.
  std::function<void()> before_sleep;

 private:
  // The animation's pauses are added up and slept off in one piece once
  // they are long enough: the browser rounds short timers up.
  std::chrono::steady_clock::time_point paced_until_{};
};

// A file the page offers for download.
void OfferDownload(std::string_view name, std::string_view mime, std::string_view bytes);
void WithdrawDownloads();

}  // namespace platform
