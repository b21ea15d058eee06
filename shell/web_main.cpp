// The web edition: the same program in a web page. At its exit the page
// keeps the exit screen and offers to start again.
#include <exception>
#include <string>

#include "platform/browser.h"
#include "platform/display.h"
#include "platform/misuse.h"
#include "shell/main_loop.h"
#include "shell/web_downloads.h"

int main() {
  platform::BrowserBackend page;
  platform::SetBackend(&page);
  shell::ResultsWatch results;
  page.before_sleep = [&results] {
    const auto circuit = results.computed();
    if (!circuit) return;
    platform::WithdrawDownloads();
    for (const auto& file : shell::ReportDownloads(*circuit)) {
      platform::OfferDownload(file.name, file.mime, file.bytes);
    }
  };
  for (;;) {
    std::string failure;
    try {
      shell::RunProgram();
    } catch (const platform::ProgramExit&) {
    } catch (const std::exception& e) {
      failure = std::string("internal error: ") + e.what();
    }
    page.present(platform::video, platform::console);  // the exit screen
    page.ended(failure);
    shell::ResetProgram();
    results = {};
    platform::WithdrawDownloads();
  }
}
