// The one entry point of threephase-render.so, the PNG and PDF renderer
// that threephase-report opens only when a picture is to be rendered: the
// libraries behind it (librsvg, cairo, pango, glib, libpng and some forty
// more) would otherwise be loaded and bound on every run.
#pragma once

#include <cstddef>

extern "C" {

// Receives the rendered file in pieces, in order.
using ThreephaseRenderSink = void (*)(void* sink, const char* data, size_t size);

// `svg` (of `svg_size` bytes) as a PNG of `dpi` dots per inch when `pdf` is
// 0, else as a one-page PDF. Nonzero on success; otherwise `error` (of
// `error_size` bytes, at least 1) holds the reason, NUL-terminated.
using ThreephaseRenderSvg = int (*)(const char* svg, size_t svg_size, int pdf, int dpi,
                                    ThreephaseRenderSink sink, void* sink_arg, char* error,
                                    size_t error_size);
}

// The name of that function in the library.
inline constexpr const char* kThreephaseRenderSymbol = "threephase_render_svg";
