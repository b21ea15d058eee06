/*
 * Converts an SVG string to the requested image format in memory. SVG is passed through unchanged;
 * for PNG and PDF librsvg parses and draws the picture on a cairo surface whose bytes Append
 * collects in the caller's string. A PNG then gets its resolution inserted. Failures return false
 * with a message in error, and out is to be used only after true.
 */
#include "report/render.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace report {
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

// The closure is the output string, which must outlive the surface writing to it.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char b : bytes) {
    crc ^= b;
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBig32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

// cairo writes no resolution; a word processor would then size the picture
// at 96 dpi. The pHYs chunk goes right after IHDR (8 + 25 bytes in).
std::string WithResolution(std::string png, int dpi) {
  // PNG counts pixels per metre: 300 dpi becomes 11811, stored as the bytes 00 00 2E 23.
  const uint32_t per_metre = static_cast<uint32_t>(std::lround(dpi / 0.0254));
  std::string chunk_body = "pHYs";
  PutBig32(chunk_body, per_metre);
  PutBig32(chunk_body, per_metre);
  chunk_body += '\1';  // unit: the metre
  std::string chunk;
  // The length counts the data alone, 4 + 4 + 1 bytes, while the checksum below also covers the
  // chunk's type.
  PutBig32(chunk, 9);
  chunk += chunk_body;
  PutBig32(chunk, Crc32(chunk_body));
  png.insert(33, chunk);
  return png;
}

}  // namespace

const char* FileExtension(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return "png";
    case ImageFormat::Pdf: return "pdf";
    case ImageFormat::Svg: break;
  }
  return "svg";
}

bool RenderSvg(const std::string& svg, ImageFormat format, int dpi, std::string& out, std::string& error) {
  out.clear();
  if (format == ImageFormat::Svg) {
    out = svg;
    return true;
  }
  GError* gerror = nullptr;
  std::unique_ptr<RsvgHandle, HandleFree> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror));
  if (!handle) {
    error = std::string("the drawing cannot be read: ") + (gerror ? gerror->message : "unknown error");
    if (gerror) g_error_free(gerror);
    return false;
  }
  // Must precede the size query, because sizes in millimetres turn into pixels through this value.
  rsvg_handle_set_dpi(handle.get(), kCssDpi);
  double width = 0, height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || !(width > 0) ||
      !(height > 0)) {
    error = "the drawing has no size";
    return false;
  }
  // PDF surfaces are measured in points, 72 to the inch, so their zoom is 0.75. For PNG the zoom
  // follows dpi: a width of 159 mm at 300 dpi comes to 1877.95 pixels, rounded up to 1878.
  const double zoom = format == ImageFormat::Png ? dpi / kCssDpi : 72 / kCssDpi;
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      format == ImageFormat::Png
          ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width * zoom)),
                                       static_cast<int>(std::ceil(height * zoom)))
          : cairo_pdf_surface_create_for_stream(Append, &out, width * zoom, height * zoom));
  {
    // The inner block releases the context before the surface is written out.
    std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), zoom, zoom);
    const RsvgRectangle viewport{0, 0, width, height};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &gerror)) {
      error = std::string("the drawing cannot be drawn: ") + (gerror ? gerror->message : "unknown error");
      if (gerror) g_error_free(gerror);
      return false;
    }
  }
  if (format == ImageFormat::Png) {
    cairo_surface_flush(surface.get());
    if (cairo_surface_write_to_png_stream(surface.get(), Append, &out) != CAIRO_STATUS_SUCCESS) {
      error = "the PNG cannot be made";
      return false;
    }
    out = WithResolution(std::move(out), dpi);
  } else {
    // Finishing makes cairo write the rest of the PDF into out, so it cannot be left to the
    // destructor, which runs after the status check.
    cairo_surface_finish(surface.get());
  }
  // Cairo keeps an error in the surface's status, so this catches failures that the calls above
  // did not return.
  if (const auto status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace report
