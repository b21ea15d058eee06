#include "results/results_module.h"

#include "help/help_windows.h"
#include "platform/keyboard.h"
#include "shell/circuit_data.h"
#include "shell/incomplete_message.h"

namespace results {

void ResultsModule() {
  platform::keyboard.bind(platform::Trap::F1, help::OnKeyHelpResults);
  platform::keyboard.enable(platform::Trap::F1, true);
  if (shell::circuit.LoadEntered * shell::circuit.SourceEntered == 0) {
    shell::ShowDataIncomplete();
    return;
  }
}

}  // namespace results
