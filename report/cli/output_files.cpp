#include "report/cli/output_files.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

// File systems without permissions (FAT through FUSE, some network
// mounts) refuse to change them; the file then has the mode the mount
// gives every file, and is as good.
bool PermissionsUnsupported(int err) { return err == ENOSYS || err == EPERM || err == EOPNOTSUPP; }

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file being written, for the handler of an ending signal
// to remove: in a fixed buffer, since a handler may not allocate. A name
// too long for it would be refused by the system anyway.
char g_temporary[PATH_MAX];
volatile sig_atomic_t g_temporary_there = 0;

void RemoveTemporaryAndEnd(int sig) {
  if (g_temporary_there != 0) ::unlink(g_temporary);
  ::_exit(128 + sig);
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kEndingSignals) sigaddset(&set, sig);
  return set;
}

// While it lives, ending signals wait: a temporary file and the record of
// it for the handler come and go together.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    const sigset_t ending = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, &before_);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

}  // namespace

void RemoveTemporaryFilesOnEndingSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndEnd;
  action.sa_mask = EndingSignals();
  for (const int sig : kEndingSignals) {
    // One ignored from the start, as under nohup, stays ignored.
    struct sigaction before {};
    if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

namespace {

// What both writers share: `fill(fd, temp)` writes the temporary file,
// open as fd under the name temp, and gives 0, an errno, or -1 with
// `error` said.
template <typename Fill>
bool WriteThroughTemporary(const std::string& path, Fill fill, std::string& error) {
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
  const std::string temp = dir + "." + base + ".XXXXXX";
  if (temp.size() >= sizeof g_temporary) return fail(ENAMETOOLONG);
  int fd = -1;
  {
    const EndingSignalsHeld held;
    temp.copy(g_temporary, temp.size());
    g_temporary[temp.size()] = '\0';
    fd = ::mkostemp(g_temporary, O_CLOEXEC);
    if (fd < 0) return fail(errno);
    g_temporary_there = 1;
  }
  int fill_error = 0;
  if (::fchmod(fd, NewFileMode()) != 0 && !PermissionsUnsupported(errno)) fill_error = errno;
  if (fill_error == 0) fill_error = fill(fd, std::string(g_temporary));
  const bool closed = ::close(fd) == 0;
  const int close_errno = errno;
  const EndingSignalsHeld held;
  g_temporary_there = 0;
  if (fill_error != 0 || !closed) {
    ::unlink(g_temporary);
    return fill_error == -1 ? false : fail(fill_error != 0 ? fill_error : close_errno);
  }
  if (::rename(g_temporary, path.c_str()) != 0) {
    const int err = errno;
    ::unlink(g_temporary);
    return fail(err);
  }
  return true;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string& error) {
  return WriteThroughTemporary(
      path, [data](int fd, const std::string&) { return WriteAll(fd, data) ? 0 : errno; }, error);
}

bool WriteFileAtomicBy(const std::string& path,
                       const std::function<bool(const std::string&, std::string&)>& make,
                       std::string& error) {
  return WriteThroughTemporary(
      path, [&](int, const std::string& temp) { return make(temp, error) ? 0 : -1; }, error);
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
