// What a command-line program says and where: its output on standard
// output, and its complaints on standard error, prefixed with its name.
// Both programs pass here, so that the same failure reads the same.
#pragma once

#include <string_view>

namespace base {

// All of `data` to file descriptor `fd`, across short writes and
// interruptions; false with errno set when it could not be.
bool WriteAll(int fd, std::string_view data);

// Every line a program writes to standard error passes here.
void PrintLine(std::string_view line);
// "<program>: <message>" on standard error.
void Complain(std::string_view program, std::string_view message);

// All of `text` on standard output; a failure is told as
// "<program>: standard output: <reason>" and gives false, for a full disk
// or a closed pipe must not pass for success.
bool WriteStdout(std::string_view program, std::string_view text);

}  // namespace base
