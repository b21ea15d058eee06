// What one run of threephase-report does with its options.
#pragma once

#include <string>
#include <vector>

#include "report/cli/options.h"
#include "report/cli/render.h"
#include "report/core/pictures.h"

namespace report {

// The pictures of Pictures() as files in the folder `dir`, which the caller
// has made, rendered and written one at a time. Each written file's name goes to standard
// error when `list` is set; the first failure ends it with false and
// `error` naming the file.
bool WritePlots(const std::string& dir, const std::vector<NamedSvg>& pictures, ImageFormat format,
                int dpi, bool list, std::string& error);

// One circuit: the tables on standard output, then the pictures and the
// report asked for. The exit status.
int RunOne(const Options& options);

}  // namespace report
