// The browser backend on its own, for the browser tests: shows a chart of
// every character code and every attribute with the cursor at row 20,
// column 5, and prints each key it receives (the code of a plain key,
// "0:scan" for an extended one), so that a test can see exactly what
// arrived. F10 ends it, and the page offers to start again.
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "platform/browser/browser.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "tests/support/probe_chart.h"

int main() {
  platform::BrowserBackend page;
  auto memory = std::make_unique<platform::DisplayMemory>();
  platform::Console cursor;
  cursor.locate(20, 5);
  testing_support::DrawProbeChart(*memory, "browser probe");
  page.present(*memory, cursor);
  std::printf("ready\n");
  std::fflush(stdout);
  std::deque<platform::Key> keys;
  for (;;) {
    page.read_keys(keys, -1);
    while (!keys.empty()) {
      const platform::Key key = keys.front();
      keys.pop_front();
      std::printf("key %s\n", testing_support::DescribeKey(key).c_str());
      std::fflush(stdout);
      if (key == platform::ExtendedKey(platform::scan::kF10)) page.ended();
    }
  }
}
