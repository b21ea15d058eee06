// The statuses both programs end with, so that a script can tell a wrong
// command line from a run that failed. 2 for misuse as the shell's own
// utilities give it; 70 is sysexits' EX_SOFTWARE.
#pragma once

namespace base {

// Everything asked for was done.
inline constexpr int kExitOk = 0;
// Something could not be done or written; what could be, was.
inline constexpr int kExitFailure = 1;
// The command line, or a file it names as input, could not be used:
// nothing was done.
inline constexpr int kExitUsage = 2;
// A fault of the program itself.
inline constexpr int kExitSoftware = 70;

}  // namespace base
