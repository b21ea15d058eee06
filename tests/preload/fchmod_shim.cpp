// Preloaded into threephase-report by its tests (LD_PRELOAD): fchmod as a
// file system without permissions has it, and a moment at which a
// temporary file is certainly there.
//   SHIM_FCHMOD_ERRNO=N   every call fails with errno N
//   SHIM_FCHMOD_SIGNAL=S  call number SHIM_FCHMOD_AT (1 if not set) first
//                         sends signal S to the process
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

extern "C" int fchmod(int fd, mode_t mode) {
  static int calls = 0;
  ++calls;
  if (const char* sig = std::getenv("SHIM_FCHMOD_SIGNAL")) {
    const char* at = std::getenv("SHIM_FCHMOD_AT");
    if (calls == (at != nullptr ? std::atoi(at) : 1)) ::kill(::getpid(), std::atoi(sig));
  }
  if (const char* err = std::getenv("SHIM_FCHMOD_ERRNO")) {
    errno = std::atoi(err);
    return -1;
  }
  using Fchmod = int (*)(int, mode_t);
  static const auto real = reinterpret_cast<Fchmod>(::dlsym(RTLD_NEXT, "fchmod"));
  return real(fd, mode);
}
