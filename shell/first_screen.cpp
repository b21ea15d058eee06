// The program's first screen, the one it waits on once started, for the
// build to write into the web page: shown at the page's first paint
// before the program has come, it is the program's own, not a copy.
// Prints the characters of the 256 codes and the cells, as JSON.
#include <cstdio>

#include "platform/cp866.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "shell/main_loop.h"

int main() {
  platform::HeadlessBackend backend;
  platform::SetBackend(&backend);
  bool shown = false;
  backend.on_wait = [&shown] {
    if (shown) return;
    shown = true;
    std::printf("{\"chars\": [");
    for (int code = 0; code < 256; ++code) {
      std::printf("%s%u", code ? ", " : "",
                  static_cast<unsigned>(platform::Cp866ToUnicode(static_cast<uint8_t>(code))));
    }
    std::printf("],\n \"cells\": [");
    for (int i = 0; i < platform::kShownCells; ++i) {
      std::printf("%s%u", i ? ", " : "", static_cast<unsigned>(platform::video.cell[i]));
    }
    std::printf("],\n \"cursor\": %s}\n", platform::console.cursor_visible ? "true" : "false");
  };
  try {
    shell::RunProgram();
  } catch (const platform::ScriptEnd&) {
  }
  return shown ? 0 : 1;
}
