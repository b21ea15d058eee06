// PNG files of the report's pictures, written without a general-purpose
// compressor: the pictures are mostly paper white, and most of what is not
// repeats the pixel to the left or the row above.
#pragma once

#include <string>

namespace report {

// A PNG (8-bit RGB, no interlace, `dpi` recorded in pHYs) of `width` x
// `height` pixels, each a native-endian 32-bit word 0x00RRGGBB, rows
// `stride` bytes apart, as cairo's RGB24 surfaces hold them, appended to
// `out`.
void EncodePng(const unsigned char* pixels, int width, int height, int stride, int dpi,
               std::string& out);

}  // namespace report
