/*
 * Connects the program to a web page: the EM_JS functions carry cells, keys, sounds and files
 * across, and the BrowserBackend methods wrap them. The constructor sends the page the Unicode
 * value of each of the 256 codes, because present hands over raw CP866 cells. The waits in
 * read_keys, pace and ended suspend the program while the page goes on running.
 */
#include "platform/browser/browser.h"

#include <emscripten.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/browser/browser_keys.h"
#include "platform/cp866.h"

// The page's side is site/threephase-page.js; these are the only calls
// that cross over.

// clang-format off
EM_JS(void, tp_set_charset, (const uint32_t* unicode), {
  Module.page.setCharset(HEAPU32.subarray(unicode >> 2, (unicode >> 2) + 256));
});
// The heap view counts in 16-bit units, so the byte address is halved; subarray is a view of the
// program's memory, not a copy.
EM_JS(void, tp_present, (const uint16_t* cells, int count, int row, int col, int visible), {
  Module.page.present(HEAPU16.subarray(cells >> 1, (cells >> 1) + count), row, col, visible);
});
// Returns the bytes written without the closing zero, so 0 can stand for an empty queue.
EM_JS(int, tp_take_key, (char* buffer, int size), {
  const key = Module.page.takeKey();
  return key === null ? 0 : stringToUTF8(key, buffer, size);
});
EM_ASYNC_JS(void, tp_wait_key, (int timeout_ms), {
  await Module.page.waitKey(timeout_ms);
});
EM_JS(void, tp_beep, (), {
  Module.page.beep();
});
EM_ASYNC_JS(void, tp_ended, (const char* failure), {
  await Module.page.ended(UTF8ToString(failure));
});
// Unlike subarray, slice copies the bytes, so the page's file does not depend on the program's
// memory afterwards.
EM_JS(void, tp_offer, (const char* name, const char* mime, const char* bytes, int size), {
  Module.page.offerDownload(UTF8ToString(name), UTF8ToString(mime),
                            HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, tp_withdraw, (), {
  Module.page.withdrawDownloads();
});
// clang-format on

namespace platform {

BrowserBackend::BrowserBackend() {
  std::array<uint32_t, 256> unicode{};
  for (int code = 0; code < 256; ++code) unicode[code] = Cp866ToUnicode(static_cast<uint8_t>(code));
  tp_set_charset(unicode.data());
}

void BrowserBackend::present(const DisplayMemory& memory, const Console& cursor) {
  tp_present(memory.cell.data(), kShownCells, cursor.row, cursor.col,
             cursor.cursor_visible ? 1 : 0);
}

void BrowserBackend::read_keys(std::deque<Key>& out, int timeout_ms) {
  const size_t before = out.size();
  for (bool slept = false;; slept = true) {
    // The page queues a key as Shift (S or -), the physical key, a tab
    // and the browser's name of the key.
    std::array<char, 96> text{};
    for (int n; (n = tp_take_key(text.data(), static_cast<int>(text.size()))) > 0;) {
      const std::string_view event(text.data() + 1, static_cast<size_t>(n - 1));
      const size_t tab = event.find('\t');
      if (tab == std::string_view::npos) continue;
      if (auto k = browser_detail::KeyOfBrowserKey(event.substr(tab + 1), event.substr(0, tab),
                                                   text[0] == 'S')) {
        out.push_back(std::move(*k));
      }
    }
    // A positive timeout sleeps once at most. With -1 the loop goes on until a key is added, so an
    // event that maps to no key leads back to sleep.
    if (out.size() > before || timeout_ms == 0 || (slept && timeout_ms > 0)) return;
    if (timeout_ms < 0 && before_sleep) before_sleep();
    tp_wait_key(timeout_ms);
  }
}

void BrowserBackend::beep() { tp_beep(); }

void BrowserBackend::pace(std::chrono::microseconds delay) {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  // A deadline already past moves up to now, or idle time would swallow the next pauses. Two quick
  // frames of 100 cells ask for 6.4 ms each: the first is not slept, the second brings about 12 ms
  // and is.
  if (paced_until_ < now) paced_until_ = now;
  paced_until_ += delay;
  const auto ahead = duration_cast<milliseconds>(paced_until_ - now);
  // Below a few milliseconds a timer would wait longer than asked.
  if (ahead.count() >= 8) emscripten_sleep(static_cast<unsigned>(ahead.count()));
}

void BrowserBackend::ended(std::string_view failure) {
  tp_ended(std::string(failure).c_str());
  paced_until_ = {};
}

void OfferDownload(std::string_view name, std::string_view mime, std::string_view bytes) {
  tp_offer(std::string(name).c_str(), std::string(mime).c_str(), bytes.data(),
           static_cast<int>(bytes.size()));
}

void WithdrawDownloads() { tp_withdraw(); }

}  // namespace platform
