// The report's SVG pictures drawn again as PNG or PDF, in this process, by
// librsvg and cairo.
#pragma once

#include <string>

namespace report {

// The file types of the pictures; an SVG is written as it was drawn.
enum class ImageFormat { Svg, Png, Pdf };

// `svg` as a PNG of `dpi` dots per inch (the SVG's pixels are CSS pixels,
// 96 to the inch, and the PNG says its resolution) or as a one-page PDF of
// the same size. Svg gives the text back. False with `error` when the
// drawing cannot be read or drawn.
bool RenderSvg(const std::string& svg, ImageFormat format, int dpi, std::string& out,
               std::string& error);

// "svg", "png", "pdf".
const char* FileExtension(ImageFormat format);

}  // namespace report
