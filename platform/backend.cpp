/*
 * Keeps the one backend pointer and forwards beeps and animation frames to it; a backend must be
 * set first, or CurrentBackend reports a misuse.
 */
#include "platform/backend.h"

#include "base/misuse.h"

namespace platform {
void SetBackend(Backend* backend) { backend_in_use = backend; }

Backend& CurrentBackend() {
  if (backend_in_use == nullptr) Misuse("no backend set");
  return *backend_in_use;
}

void Beep() { CurrentBackend().beep(); }

void ShowAnimationFrame(long cells) {
  Backend& backend = CurrentBackend();
  backend.present(video, console);
  backend.pace(std::chrono::microseconds(kMicrosecondsPerCell * cells));
}

}  // namespace platform
