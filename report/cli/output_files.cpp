#include "report/cli/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/program_output.h"

namespace report {
namespace {

using base::WriteAll;

std::string Reason(int err) { return std::strerror(err); }

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string& error) {
  auto fail = [&](int err) {
    error = path + ": " + Reason(err);
    return false;
  };
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    // A device or a pipe under the name is not ours to replace.
    error = path + ": " + (S_ISDIR(st.st_mode) ? Reason(EISDIR) : "not a regular file; left alone");
    return false;
  }
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return fail(EISDIR);
  std::string temp = dir + "." + base + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno);
  const bool written = WriteAll(fd, data) && ::fchmod(fd, NewFileMode()) == 0;
  const int write_errno = errno;
  const bool closed = ::close(fd) == 0;
  const int close_errno = errno;
  if (!written || !closed) {
    ::unlink(temp.c_str());
    return fail(!written ? write_errno : close_errno);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return fail(err);
  }
  return true;
}

std::string InFolder(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool MakeDirectories(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!ec && std::filesystem::is_directory(dir, ec)) return true;
  error = dir + ": " + (ec ? Reason(ec.value()) : Reason(ENOTDIR));
  return false;
}

}  // namespace report
