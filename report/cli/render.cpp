#include "report/cli/render.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <png.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// cairo's own PNG writer tries every row filter at the strongest
// compression and records no resolution; drawings of flat colour need
// neither, and a word processor sizes the picture by its resolution.
// libpng reports errors by longjmp: nothing here needs unwinding.
bool EncodePng(const unsigned char* pixels, int width, int height, int stride, int dpi,
               std::string* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  const auto per_metre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // cairo's RGB24 is one native-endian 32-bit word per pixel: 0x00RRGGBB.
    const auto* src =
        reinterpret_cast<const uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = src[x];
      row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(p >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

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
  GError* gerror = nullptr;
  std::unique_ptr<RsvgHandle, HandleFree> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror));
  if (!handle) {
    error =
        std::string("the drawing cannot be read: ") + (gerror ? gerror->message : "unknown error");
    if (gerror) g_error_free(gerror);
    return false;
  }
  rsvg_handle_set_dpi(handle.get(), kCssDpi);
  double width = 0, height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || !(width > 0) ||
      !(height > 0)) {
    error = "the drawing has no size";
    return false;
  }
  const double zoom = format == ImageFormat::Png ? dpi / kCssDpi : 72 / kCssDpi;
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      format == ImageFormat::Png
          ? cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                       static_cast<int>(std::ceil(width * zoom)),
                                       static_cast<int>(std::ceil(height * zoom)))
          : cairo_pdf_surface_create_for_stream(Append, &out, width * zoom, height * zoom));
  {
    std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
    if (format == ImageFormat::Png) {  // no transparency: paper white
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
    if (!EncodePng(cairo_image_surface_get_data(surface.get()),
                   cairo_image_surface_get_width(surface.get()),
                   cairo_image_surface_get_height(surface.get()),
                   cairo_image_surface_get_stride(surface.get()), dpi, &out)) {
      out.clear();
      error = "the PNG cannot be made";
      return false;
    }
  } else {
    cairo_surface_finish(surface.get());
  }
  if (const auto status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace report
