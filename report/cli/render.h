// The report's SVG pictures drawn again as PNG or PDF by librsvg and cairo,
// in threephase-render.so: opened on the first PNG or PDF, so that a run
// without one loads none of the libraries behind it.
#pragma once

#include <string>

namespace report {

// The file types of the pictures; an SVG is written as it was drawn.
enum class ImageFormat { Svg, Png, Pdf };

// `svg` as a PNG of `dpi` dots per inch (the SVG's pixels are CSS pixels,
// 96 to the inch, and the PNG says its resolution) or as a one-page PDF of
// the same size. Svg gives the text back. False with `error` when the
// drawing cannot be read or drawn, or the renderer cannot be found, which
// `error` names.
bool RenderSvg(const std::string& svg, ImageFormat format, int dpi, std::string& out,
               std::string& error);

// The renderer to open instead of the one beside the program or installed
// with it; before the first PNG or PDF.
void UseRendererAt(const std::string& path);

// "svg", "png", "pdf".
const char* FileExtension(ImageFormat format);

}  // namespace report
