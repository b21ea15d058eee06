// Where the report's words and files go: standard output and error, and
// output files that appear whole or not at all.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/program_output.h"

namespace report {

// The name its complaints start with.
inline constexpr std::string_view kProgramName = "threephase-report";

// Every line this program writes to standard error passes here.
using base::PrintLine;
// A failure, prefixed with the program's name.
inline void Complain(std::string_view message) { base::Complain(kProgramName, message); }

// All of `text` on standard output; a failure is told as
// "standard output: <reason>" and gives false.
inline bool WriteStdout(std::string_view text) { return base::WriteStdout(kProgramName, text); }

// Writes `data` to a temporary file beside `path` and renames it into
// place: a reader sees the old file or the whole new one, never a part; a
// symbolic link under the name is replaced, not written through. On
// failure nothing is left behind and `error` is "<path>: <reason>"; a file
// system that cannot change permissions is no failure.
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string& error);

// The same for a file that `make` writes by its name, the temporary one it
// is given, as a library does that opens the file itself; false from make
// with its `error` leaves nothing behind.
bool WriteFileAtomicBy(const std::string& path,
                       const std::function<bool(const std::string& temp, std::string& error)>& make,
                       std::string& error);

// From then on SIGINT, SIGTERM and SIGHUP remove the temporary file being
// written, if any, and end the program with 128 + the signal's number.
void RemoveTemporaryFilesOnEndingSignals();

// `name` in folder `dir`, which may end in a slash as a user types it.
std::string InFolder(const std::string& dir, const std::string& name);

// The folder and those above it, as mkdir -p; `error` names the folder.
bool MakeDirectories(const std::string& dir, std::string& error);

}  // namespace report
