// The browser backend on its own, for the browser tests: shows a chart of
// every character code and every attribute with the cursor at row 20,
// column 5, and prints each key it receives (the code of a plain key,
// "0:scan" for an extended one), so that a test can see exactly what
// arrived. F10 ends it, and the page offers to start again.
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "platform/browser.h"
#include "platform/display.h"
#include "platform/keys.h"

namespace {

// Rows 1-16: code page 866 codes 0-255 in columns 1-16 (grey on black),
// attributes 0-255 in columns 21-36 (each cell a '#'). Row 18: a label.
void DrawChart(platform::DisplayMemory& memory) {
  for (int code = 0; code < 256; ++code) {
    const int row = code / 16 + 1;
    const int col = code % 16;
    memory.at(row, col + 1) = static_cast<uint16_t>(0x0700 | code);
    memory.at(row, col + 21) = static_cast<uint16_t>(code << 8 | '#');
  }
  const std::string label = "browser probe";
  for (size_t i = 0; i < label.size(); ++i) {
    memory.at(18, static_cast<int>(i) + 1) = static_cast<uint16_t>(0x0700 | label[i]);
  }
}

std::string Describe(const platform::Key& key) {
  if (platform::IsExtended(key)) return "0:" + std::to_string(static_cast<uint8_t>(key[1]));
  return std::to_string(static_cast<uint8_t>(key[0]));
}

}  // namespace

int main() {
  platform::BrowserBackend page;
  auto memory = std::make_unique<platform::DisplayMemory>();
  platform::Console cursor;
  cursor.locate(20, 5);
  DrawChart(*memory);
  page.present(*memory, cursor);
  std::printf("ready\n");
  std::fflush(stdout);
  std::deque<platform::Key> keys;
  for (;;) {
    page.read_keys(keys, -1);
    while (!keys.empty()) {
      const platform::Key key = keys.front();
      keys.pop_front();
      std::printf("key %s\n", Describe(key).c_str());
      std::fflush(stdout);
      if (key == platform::ExtendedKey(platform::scan::kF10)) page.ended();
    }
  }
}
