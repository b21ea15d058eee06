/*
 * Turns an SVG into the bytes of the chosen file type, passing SVG text through and handing PNG
 * and PDF to a shared library opened at run time. The first such request searches the candidate
 * paths, and its result, an entry point or an error text, serves every later request. A path set
 * through UseRendererAt therefore has to be in place before then. The library returns its output
 * through a callback that appends to the caller's string.
 */
#include "report/cli/render.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "report/cli/render_abi.h"

namespace report {
namespace {

std::string& ChosenRenderer() {
  static std::string path;
  return path;
}

std::string ProgramDir() {
  std::array<char, 4096> buf{};
  // readlink adds no NUL, so the returned length alone marks the end of the path.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  std::string exe(buf.data(), static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

// Beside the program in the build tree; where the install puts it, first
// relative to the program (an install moved as a whole, or into another
// prefix), then at the configured prefix.
std::vector<std::string> Candidates() {
  // A chosen path stands alone, with no fallback to the others.
  if (!ChosenRenderer().empty()) return {ChosenRenderer()};
  const std::string dir = ProgramDir();
  std::vector<std::string> paths;
  if (!dir.empty()) {
    paths.push_back(dir + THREEPHASE_RENDERER_NAME);
    paths.push_back(dir + THREEPHASE_RENDERER_FROM_BINDIR);
  }
  paths.emplace_back(THREEPHASE_RENDERER_INSTALLED);
  return paths;
}

struct Loaded {
  ThreephaseRenderSvg render = nullptr;
  std::string error;
};

// Opened once and never closed: glib and fontconfig keep state that does
// not survive unloading.
Loaded Load() {
  Loaded loaded;
  const auto paths = Candidates();
  for (const auto& path : paths) {
    struct stat st {};
    // The first candidate that exists decides: if it cannot be loaded, the search ends with that
    // error instead of trying the next.
    if (::stat(path.c_str(), &st) != 0) continue;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      loaded.error = "the PNG and PDF renderer cannot be loaded: " + std::string(why ? why : path);
      return loaded;
    }
    loaded.render = reinterpret_cast<ThreephaseRenderSvg>(::dlsym(handle, kThreephaseRenderSymbol));
    if (!loaded.render) loaded.error = path + ": not the PNG and PDF renderer of this version";
    return loaded;
  }
  loaded.error = "the PNG and PDF renderer is not installed: no " + paths.front();
  // With three paths A, B and C the text ends in "no A, B or C".
  for (size_t i = 1; i < paths.size(); ++i)
    loaded.error += (i + 1 < paths.size() ? ", " : " or ") + paths[i];
  return loaded;
}

void Append(void* sink, const char* data, size_t size) {
  static_cast<std::string*>(sink)->append(data, size);
}

}  // namespace

void UseRendererAt(const std::string& path) { ChosenRenderer() = path; }

const char* FileExtension(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return "png";
    case ImageFormat::Pdf:
      return "pdf";
    case ImageFormat::Svg:
      break;
  }
  return "svg";
}

bool RenderSvg(const std::string& svg, ImageFormat format, int dpi, std::string& out,
               std::string& error) {
  out.clear();
  if (format == ImageFormat::Svg) {
    out = svg;
    return true;
  }
  // A failure is kept as well, so a renderer installed later in the run is not found.
  static const Loaded renderer = Load();
  if (!renderer.render) {
    error = renderer.error;
    return false;
  }
  std::array<char, 512> why{};
  if (!renderer.render(svg.data(), svg.size(), format == ImageFormat::Pdf ? 1 : 0, dpi, Append,
                       &out, why.data(), why.size())) {
    out.clear();
    error = why.data();
    return false;
  }
  return true;
}

}  // namespace report
