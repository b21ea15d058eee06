// The PNG writing alone, for the pictures given as PNG files: each decoded
// to the raster cairo drew, then written by libpng at zlib level 6 with the
// Sub filter from RGB rows (the report's earlier way) and by the report's
// own writer, each read back and checked against the raster. Prints, per
// way, the median of several rounds over all files and the total size.
//
//     png_bench ROUNDS FILE.png...
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/cli/png_writer.h"

namespace {

// One word per pixel, rows top to bottom with no padding, so the pixel (x, y) is words[y * width +
// x]. Decode leaves dpi alone, so both writers record 96.
struct Raster {
  int width = 0, height = 0, dpi = 96;
  std::vector<uint32_t> words;  // cairo's RGB24: 0x00RRGGBB
};

// With from_file set only `path` is read, and otherwise only `data` and `size`; the caller passes
// null or zero for the rest. On false `r` may already hold the new size, so it must not be used.
bool Decode(const void* data, size_t size, bool from_file, const char* path, Raster& r) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!(from_file ? png_image_begin_read_from_file(&image, path)
                  : png_image_begin_read_from_memory(&image, data, size)))
    return false;
  image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
  r.width = static_cast<int>(image.width);
  r.height = static_cast<int>(image.height);
  // BGRA takes four bytes a pixel, exactly one word, and the row stride of 0 passed below means
  // rows packed without gaps, so width * height words hold the picture.
  r.words.assign(static_cast<size_t>(r.width) * r.height, 0);
  if (!png_image_finish_read(&image, nullptr, r.words.data(), 0, nullptr)) return false;
  // The alpha byte goes, so 0xFF123456 becomes 0x00123456. The source and what is read back both
  // pass here, so main compares colours alone.
  for (auto& w : r.words) w &= 0xFFFFFFu;
  return true;
}

// libpng hands over the file piece by piece; the I/O pointer is the string given to
// png_set_write_fn, which must outlive the writing.
void Append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// As the report wrote its PNGs before its own writer.
void LibpngLevel6(const Raster& r, std::string& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to here, and a benchmark with a failed write has
  // nothing to measure, so the program stops.
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &out, Append, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(r.width), static_cast<png_uint_32>(r.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // pHYs counts whole pixels per metre: 96 / 0.0254 is 3779.53, and adding 0.5 before the cast
  // rounds it to 3780.
  const auto per_metre = static_cast<png_uint_32>(r.dpi / 0.0254 + 0.5);
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  std::vector<unsigned char> row(static_cast<size_t>(r.width) * 3);
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      const uint32_t p = r.words[static_cast<size_t>(y) * r.width + x];
      // PNG wants the bytes in the order red, green, blue: 0x00112233 gives 0x11, 0x22, 0x33.
      row[3 * static_cast<size_t>(x)] = static_cast<unsigned char>(p >> 16);
      row[3 * static_cast<size_t>(x) + 1] = static_cast<unsigned char>(p >> 8);
      row[3 * static_cast<size_t>(x) + 2] = static_cast<unsigned char>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
}

void OwnWriter(const Raster& r, std::string& out) {
  // The stride is in bytes, four to a pixel, and the words go over as they lie in memory, with no
  // RGB row built first.
  report::EncodePng(reinterpret_cast<const unsigned char*>(r.words.data()), r.width, r.height,
                    r.width * 4, r.dpi, out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: png_bench ROUNDS FILE.png...\n");
    return 2;
  }
  // atoi gives 0 for text that is no number, and at least one round is needed for times[0] to
  // exist.
  const int rounds = std::max(1, std::atoi(argv[1]));
  std::vector<Raster> rasters(static_cast<size_t>(argc - 2));
  for (int i = 2; i < argc; ++i) {
    if (!Decode(nullptr, 0, true, argv[i], rasters[static_cast<size_t>(i - 2)])) {
      std::fprintf(stderr, "png_bench: %s cannot be read\n", argv[i]);
      return 1;
    }
  }
  const struct {
    const char* name;
    void (*write)(const Raster&, std::string&);
  } ways[] = {{"libpng-level6-sub", LibpngLevel6}, {"own", OwnWriter}};
  for (const auto& way : ways) {
    std::vector<double> times;
    size_t bytes = 0;
    for (int round = 0; round < rounds; ++round) {
      // New empty strings each round, so every round pays alike for growing its output.
      std::vector<std::string> files(rasters.size());
      const auto start = std::chrono::steady_clock::now();
      // Only this loop is timed; decoding the inputs and checking the results stay outside the
      // clock.
      for (size_t i = 0; i < rasters.size(); ++i) way.write(rasters[i], files[i]);
      times.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      // Started afresh each round, so the printed size is that of one set of files, not of all
      // rounds together.
      bytes = 0;
      for (size_t i = 0; i < rasters.size(); ++i) {
        Raster back;
        if (!Decode(files[i].data(), files[i].size(), false, nullptr, back) ||
            back.words != rasters[i].words) {
          std::fprintf(stderr, "png_bench: %s: %s does not read back as its pixels\n", way.name,
                       argv[2 + i]);
          return 1;
        }
        bytes += files[i].size();
      }
    }
    std::sort(times.begin(), times.end());
    // After sorting, the middle entry is the median: index 2 of 5 rounds, and of 4 rounds the
    // upper of the middle two. The fastest and slowest rounds follow it.
    std::printf("%s %.6f %.6f %.6f %zu\n", way.name, times[times.size() / 2], times.front(),
                times.back(), bytes);
  }
  return 0;
}
