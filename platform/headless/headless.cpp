/*
 * Replays a scripted list of keys through read_keys, at most one per call and strictly in order,
 * so an event whose condition is false holds back those behind it.
 */
#include "platform/headless/headless.h"

#include <utility>

namespace platform {

void HeadlessBackend::type(const Key& key) { events_.push_back({key, {}}); }

void HeadlessBackend::type(const std::vector<Key>& keys) {
  for (const auto& k : keys) type(k);
}

void HeadlessBackend::type_text(const std::string& cp866) {
  for (const char c : cp866) type(PlainKey(static_cast<uint8_t>(c)));
}

void HeadlessBackend::type_at(const Key& key, std::function<bool()> when) {
  events_.push_back({key, std::move(when)});
}

void HeadlessBackend::read_keys(std::deque<Key>& out, int timeout_ms) {
  ++safe_points;
  const bool waiting = timeout_ms < 0;
  // Runs before next_ is examined, so the callback can still script the key this wait takes.
  if (waiting && on_wait) on_wait();
  if (next_ < events_.size()) {
    const Event& e = events_[next_];
    if (e.when ? e.when() : waiting) {
      out.push_back(e.key);
      ++next_;
      return;
    }
  }
  // Nothing can change while the program sleeps, so nothing would arrive.
  if (waiting) throw ScriptEnd{};
}

}  // namespace platform
