// threephase-render.so: the report's SVG pictures drawn again as PNG or PDF
// by librsvg and cairo, loaded by threephase-report when it needs them.
#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "report/cli/png_writer.h"
#include "report/cli/render_abi.h"

namespace {

constexpr double kCssDpi = 96;

struct HandleFree {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// An RGB24 surface on memory kept from one picture to the next: a new
// raster of a few megabytes each time would come fresh from the kernel,
// page by page.
cairo_surface_t* Raster(int width, int height) {
  // The surface borrows this memory, and a later call may move or overwrite it, so one raster
  // surface at most may be alive at a time; RenderSvg destroys its own before it returns.
  static std::vector<unsigned char> memory;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  // cairo gives a stride of -1 for a width it cannot hold; its own create call then returns a
  // surface in an error state, which RenderSvg notices by its missing pixels.
  if (stride <= 0 || height <= 0)
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  try {
    // Taking the larger size means the buffer grows but never shrinks.
    memory.resize(
        std::max(memory.size(), static_cast<size_t>(stride) * static_cast<size_t>(height)));
  } catch (const std::bad_alloc&) {  // cairo's own then fails as cairo fails
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  }
  return cairo_image_surface_create_for_data(memory.data(), CAIRO_FORMAT_RGB24, width, height,
                                             stride);
}

enum class ImageFormat { Png, Pdf };

bool RenderSvg(const std::string& svg, ImageFormat format, int dpi, std::string& out,
               std::string& error) {
  GError* gerror = nullptr;
  std::unique_ptr<RsvgHandle, HandleFree> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror));
  if (!handle) {
    error =
        std::string("the drawing cannot be read: ") + (gerror ? gerror->message : "unknown error");
    if (gerror) g_error_free(gerror);
    return false;
  }
  // Fixes one inch in the drawing at 96 pixels; the requested dpi enters only through zoom below.
  rsvg_handle_set_dpi(handle.get(), kCssDpi);
  double width = 0, height = 0;
  // Written as !(width > 0) so that NaN is refused along with zero and negatives.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || !(width > 0) ||
      !(height > 0)) {
    error = "the drawing has no size";
    return false;
  }
  // A drawing 800 pixels wide becomes 1200 pixels at 144 dpi (zoom 1.5), and 600 points in a PDF
  // (zoom 0.75), whose unit is 1/72 inch and where dpi plays no part.
  const double zoom = format == ImageFormat::Png ? dpi / kCssDpi : 72 / kCssDpi;
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      format == ImageFormat::Png
          ? Raster(static_cast<int>(std::ceil(width * zoom)),
                   static_cast<int>(std::ceil(height * zoom)))
          : cairo_pdf_surface_create_for_stream(Append, &out, width * zoom, height * zoom));
  {
    // The context ends with this block, before the surface is flushed or finished.
    std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
    if (format == ImageFormat::Png) {  // no transparency: paper white
      // The reused memory may still hold the previous picture, which this paint covers.
      cairo_set_source_rgb(cr.get(), 1, 1, 1);
      cairo_paint(cr.get());
    }
    cairo_scale(cr.get(), zoom, zoom);
    const RsvgRectangle viewport{0, 0, width, height};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &gerror)) {
      error = std::string("the drawing cannot be drawn: ") +
              (gerror ? gerror->message : "unknown error");
      if (gerror) g_error_free(gerror);
      return false;
    }
  }
  if (format == ImageFormat::Png) {
    cairo_surface_flush(surface.get());
    const unsigned char* pixels = cairo_image_surface_get_data(surface.get());
    if (!pixels) {  // a surface in an error state has none
      error = "the PNG cannot be made";
      return false;
    }
    report::EncodePng(pixels, cairo_image_surface_get_width(surface.get()),
                      cairo_image_surface_get_height(surface.get()),
                      cairo_image_surface_get_stride(surface.get()), dpi, out);
  } else {
    // Finishing writes the rest of the PDF through Append, so out is complete only after this, and
    // a failure shows in the status read next.
    cairo_surface_finish(surface.get());
  }
  if (const auto status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int threephase_render_svg(
    const char* svg, size_t svg_size, int pdf, int dpi, ThreephaseRenderSink sink, void* sink_arg,
    char* error, size_t error_size) {
  std::string out, why;
  if (!RenderSvg(std::string(svg, svg_size), pdf ? ImageFormat::Pdf : ImageFormat::Png, dpi, out,
                 why)) {
    // A longer reason is cut to leave room for the NUL: of 600 bytes, a 512-byte buffer receives
    // 511.
    const size_t n = std::min(why.size(), error_size - 1);
    std::memcpy(error, why.data(), n);
    error[n] = '\0';
    return 0;
  }
  // The whole file goes out in one piece, and a failed rendering never reaches the sink.
  sink(sink_arg, out.data(), out.size());
  return 1;
}

// The caller casts an untyped dlsym pointer, so no compiler checks that call; this breaks the
// build when the definition and the shared type drift apart.
static_assert(std::is_same_v<decltype(&threephase_render_svg), ThreephaseRenderSvg>);
