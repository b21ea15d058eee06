/*
 * Decides from the command line whether to answer and leave or to run the interactive program, and
 * turns each outcome into an exit status. Help, version and argument errors return before a
 * terminal is opened. Otherwise main opens the terminal backend, makes it the platform's current
 * one and enters RunProgram, which does not return normally: a ProgramExit brings the status of an
 * ordinary end, and another standard exception counts as an internal error. Both handlers close
 * the terminal before main returns.
 */
#include <exception>
#include <string>
#include <string_view>

#include "base/exit_status.h"
#include "base/misuse.h"
#include "base/program_output.h"
#include "help/credits.h"
#include "model/version.h"
#include "platform/terminal/terminal.h"
#include "shell/main_loop.h"

namespace {

constexpr std::string_view kUsageLine = "Usage: threephase [-h | --help | --version]";

// Opens with a newline because main puts this text straight after the usage line and its line end,
// which leaves one blank line between them.
constexpr std::string_view kHelpText =
    "\n"
    "Teaching calculator for unbalanced three-phase circuits: a full-screen\n"
    "program of 80 columns by 25 rows that solves a symmetrical source, line\n"
    "and neutral wires and a star load with phase A loaded beta times the\n"
    "others, for twelve load factors. Without arguments it starts on the\n"
    "terminal; it reads no files, and of the environment only TERM, the\n"
    "locale and NO_COLOR.\n"
    "\n"
    "Keys:\n"
    "  F1             help for the main menu, an entry form, the results\n"
    "  F5             about the program\n"
    "  F10            end the program, from any screen\n"
    "  Up, Down       move the highlight of a menu; Left, - and the digits 8\n"
    "                 and 4 move it up too, Right, + and the digits 2 and 6\n"
    "                 down, on the numeric keypad as well\n"
    "  Enter          choose a menu item; confirm the number in a cell\n"
    "  Esc            leave a menu or the results\n"
    "  0-9 . -        type a number into a cell: at most 4 characters, a\n"
    "                 minus only in front, at most 999; a comma may be typed\n"
    "                 for the point\n"
    "  Backspace      erase the last character typed in a cell\n"
    "  Down, PgDn     next results page; Up, PgUp: the previous one\n"
    "  any key        close a help window or a message\n"
    "\n"
    "  -h, --help     print this text and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "The terminal must be at least 80x25 and show UTF-8. At the end the\n"
    "program gives the terminal back and leaves its credit line below what\n"
    "was there before. threephase-report makes the same tables as text, CSV\n"
    "or JSON, the curves and diagrams as SVG, PNG or PDF files, and a\n"
    "printable report. The manual pages tell more: man threephase,\n"
    "man threephase-report.\n";

constexpr std::string_view kProgramName = "threephase";

void Complain(std::string_view message) { base::Complain(kProgramName, message); }

// The exit status of `text` on standard output.
int Print(std::string_view text) {
  // A failed write changes the status, so a caller that redirects the output can tell that the
  // text did not arrive.
  return base::WriteStdout(kProgramName, text) ? base::kExitOk : base::kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the terminal is opened, so that they work in a pipe.
  // -h as well, as threephase-report takes it.
  if (argc == 2 && (argv[1] == std::string_view("--help") || argv[1] == std::string_view("-h"))) {
    return Print(std::string(kUsageLine) + "\n" + std::string(kHelpText));
  }
  if (argc == 2 && argv[1] == std::string_view("--version")) {
    return Print("threephase " + std::string(model::PROGRAM_VERSION) + "\n" +
                 std::string(model::LICENCE_LINES));
  }
  if (argc > 1) {
    // Name the argument that is wrong: after a good one, the one after it.
    const std::string_view first = argv[1];
    // A known option alone has already returned above, so a true value here means argc is at least
    // 3 and argv[2] exists. For example, "--help x" complains about "x", while "x --help"
    // complains about "x" as unknown.
    const bool first_known = first == "--help" || first == "-h" || first == "--version";
    Complain(std::string(first_known ? "unexpected argument" : "unknown argument") + " \"" +
             argv[first_known ? 2 : 1] + "\"");
    base::PrintLine(kUsageLine);
    return base::kExitUsage;
  }

  std::string error;
  auto terminal = platform::TerminalBackend::Open(error);
  if (!terminal) {
    Complain(error);
    return base::kExitFailure;
  }
  // The backend is handed over as a plain pointer while main keeps ownership, so `terminal` is
  // declared outside the try block and outlives RunProgram and both handlers.
  platform::SetBackend(terminal.get());
  try {
    shell::RunProgram();
  } catch (const platform::ProgramExit& exit) {
    terminal->close("\n" + std::string(help::kExitCreditLine) + "\n");
    return exit.status;
  } catch (const std::exception& e) {
    // Closing comes first, so that the complaint is written after the full-screen display has been
    // given up.
    terminal->close();
    Complain(std::string("internal error: ") + e.what());
    return base::kExitSoftware;
  }
}
