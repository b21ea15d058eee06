// The folder of a batch: what an earlier batch wrote there is replaced,
// found by the manifest it left, and a folder holding anything else is
// refused rather than mixed with a new class.
#pragma once

#include <string>
#include <vector>

namespace report {

// The manifest's name in the folder.
inline constexpr const char* kBatchManifest = ".threephase-report-batch";

// Makes `dir` ready: created when missing, emptied of the entries its
// manifest lists (a listed folder with the files in it). The exit status:
// 0, 2 with `error` when it holds anything else (nothing is touched then),
// 1 when it cannot be made or emptied.
int PrepareBatchFolder(const std::string& dir, std::string& error);

// Names `entries`, the folder's own files and folders that this batch
// writes, in the manifest; written before them, so that a batch cut short
// is cleared by the next one too.
bool WriteBatchManifest(const std::string& dir, const std::vector<std::string>& entries,
                        std::string& error);

}  // namespace report
