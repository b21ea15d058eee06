#include "base/program_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/text_escape.h"

namespace base {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void PrintLine(std::string_view line) {
  // Messages quote file names, fields and arguments, which may hold
  // anything: none may reach the terminal as a control sequence.
  std::string text = platform::EscapeForTerminal(line);
  text += '\n';
  WriteAll(STDERR_FILENO, text);
}

void Complain(std::string_view program, std::string_view message) {
  std::string line(program);
  line += ": ";
  line += message;
  PrintLine(line);
}

bool WriteStdout(std::string_view program, std::string_view text) {
  if (WriteAll(STDOUT_FILENO, text)) return true;
  Complain(program, std::string("standard output: ") + std::strerror(errno));
  return false;
}

}  // namespace base
