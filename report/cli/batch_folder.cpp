/*
 * Decides whether an output folder may be reused, empties it, and records what a batch will put
 * there. PrepareBatchFolder removes only what the manifest of an earlier run accounts for and
 * refuses the folder if it holds anything else. WriteBatchManifest then lists the new entries for
 * the next run.
 */
#include "report/cli/batch_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "base/exit_status.h"
#include "report/cli/circuit_input.h"
#include "report/cli/output_files.h"

namespace report {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSignature = "threephase-report batch\n";

// A file left by a write cut short: ".name.XXXXXX" beside `name`.
bool IsTempOf(const std::string& entry, const std::set<std::string>& ours) {
  // Nine is the shortest case: two dots, a name of one character and six more at the end.
  // ".index.html.a1B2c3" has 18 characters, so the 10 after the first dot, "index.html", are
  // looked up.
  if (entry.size() < 9 || entry[0] != '.' || entry[entry.size() - 7] != '.') return false;
  return ours.count(entry.substr(1, entry.size() - 8)) > 0;
}

// What the manifest in `dir` lists; false when there is none or it is
// not one.
bool ReadManifest(const std::string& dir, std::set<std::string>& entries) {
  std::string text, error;
  if (!ReadWholeFile(InFolder(dir, kBatchManifest), text, error)) return false;
  // Without the signature nothing is added to `entries`, so a stranger's file of the same name
  // vouches for nothing.
  if (text.rfind(kSignature, 0) != 0) return false;
  size_t from = kSignature.size();
  for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    if (end > from) entries.insert(text.substr(from, end - from));
  }
  return true;
}

// A listed folder is ours whole while it holds only files: the batch puts
// nothing else in one.
bool OnlyFiles(const fs::path& folder) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    // is_regular_file follows links, so a link to a file needs the second test.
    if (!e.is_regular_file(ec) || e.is_symlink(ec)) return false;
  }
  // A folder that cannot be opened gives an empty walk, and only `ec` tells it from an empty
  // folder.
  return !ec;
}

std::string Refusal(const std::string& dir, const std::string& name) {
  return dir + ": holds '" + name +
         "', which no batch wrote there; give --out an empty or a new folder, or one an "
         "earlier batch wrote";
}

}  // namespace

int PrepareBatchFolder(const std::string& dir, std::string& error) {
  std::error_code ec;
  // The link itself is looked at, so a dangling one counts as existing and is refused below.
  const auto status = fs::symlink_status(dir, ec);
  if (!fs::exists(status)) return MakeDirectories(dir, error) ? base::kExitOk : base::kExitFailure;
  if (!fs::is_directory(fs::status(dir, ec))) {
    error = dir + ": " + std::strerror(ENOTDIR);
    return base::kExitFailure;
  }
  std::set<std::string> ours;
  const bool manifest = ReadManifest(dir, ours);
  std::vector<fs::path> remove;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    // The old manifest stays, so a clearing cut short can be taken up by the next run.
    if (manifest && name == kBatchManifest) continue;
    const bool listed = ours.count(name) > 0;
    const bool folder = !e.is_symlink(ec) && e.is_directory(ec);
    if (!(listed && (!folder || OnlyFiles(e.path()))) && !IsTempOf(name, ours)) {
      error = Refusal(dir, name);
      return base::kExitUsage;
    }
    // Nothing is deleted during the walk: one foreign entry leaves the whole folder as it was.
    remove.push_back(e.path());
  }
  if (ec) {
    error = dir + ": " + ec.message();
    return base::kExitFailure;
  }
  for (const auto& path : remove) {
    // For a symbolic link this removes the link, not what it points to.
    fs::remove_all(path, ec);
    if (ec) {
      error = path.string() + ": " + ec.message();
      return base::kExitFailure;
    }
  }
  return base::kExitOk;
}

// One entry per line, so a name must not hold a newline.
bool WriteBatchManifest(const std::string& dir, const std::vector<std::string>& entries,
                        std::string& error) {
  std::string text(kSignature);
  for (const auto& e : entries) text += e + "\n";
  return WriteFileAtomic(InFolder(dir, kBatchManifest), text, error);
}

}  // namespace report
