// The web edition: the same program in a web page. At its exit the page
// keeps the exit screen and offers to start again.
#include <exception>
#include <optional>
#include <string>

#include "base/misuse.h"
#include "platform/browser/browser.h"
#include "platform/display.h"
#include "shell/main_loop.h"
#include "shell/web_downloads.h"

int main() {
  platform::BrowserBackend page;
  platform::SetBackend(&page);
  shell::ResultsWatch results;
  // The circuit whose files the page offers now, if any.
  std::optional<report::Circuit> offered;
  page.before_sleep = [&results, &offered] {
    const auto circuit = results.current();
    if (shell::SameCircuit(circuit, offered)) return;
    offered = circuit;
    // Files of results the inputs no longer give would be stale.
    platform::WithdrawDownloads();
    if (!circuit) return;
    for (const auto& file : shell::ReportDownloads(*circuit)) {
      platform::OfferDownload(file.name, file.mime, file.bytes);
    }
    // The working goes the same way; the page shows it, not as a file.
    for (const auto& part : shell::WorkingParts(*circuit)) {
      platform::OfferDownload(part.name, part.mime, part.bytes);
    }
  };
  for (;;) {
    std::string failure;
    try {
      shell::RunProgram();
    } catch (const platform::ProgramExit&) {
    } catch (const std::exception& e) {
      // For the student what to do; the developer's words in brackets, for
      // a report of the fault.
      failure = std::string(
                    "Программа остановилась из-за внутренней ошибки. Нажмите «Начать заново» и "
                    "введите данные ещё раз. (") +
                e.what() + ")";
    }
    page.present(platform::video, platform::console);  // the exit screen
    page.ended(failure);
    shell::ResetProgram();
    results = {};
    offered.reset();
    platform::WithdrawDownloads();
  }
}
