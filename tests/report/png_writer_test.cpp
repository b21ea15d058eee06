// The report's PNG writer, read back by libpng: the same pixels for every
// kind of row its matches take apart.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "report/cli/png_writer.h"

namespace {

struct Raster {
  int width, height;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, as cairo's RGB24
};

Raster Make(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
  Raster r{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) r.pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
  return r;
}

// libpng's reading of `png` as 0x00RRGGBB words, or nothing when it fails.
std::vector<uint32_t> Decode(const std::string& png, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  std::vector<uint32_t> words(rgb.size() / 3);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  return words;
}

TEST(EncodePng, EveryKindOfRowReadsBackAsItsPixels) {
  std::mt19937 random(7);
  auto noise = [&random](int, int) { return static_cast<uint32_t>(random()) & 0xFFFFFFu; };
  const struct {
    const char* name;
    Raster raster;
  } cases[] = {
      {"one pixel", Make(1, 1, [](int, int) { return 0x123456u; })},
      {"noise: literals of every value", Make(97, 31, noise)},
      {"white with a diagonal",
       Make(640, 200, [](int x, int y) { return x == y ? 0x00C000u : 0xFFFFFFu; })},
      {"rows like the one above (a distance at the start of its code), long runs",
       Make(1024, 20,
            [](int x, int) { return x < 600 ? 0xFFFFFFu : (x / 7 % 2 ? 0x203040u : 0x405060u); })},
      {"grey steps, byte repeats",
       Make(300, 9, [](int x, int y) { return 0x010101u * ((x + y) / 3 % 256); })},
      {"a row too wide for deflate's reach back",
       Make(11000, 4, [](int x, int y) { return (x + y) % 5000 < 9 ? 0xFF0000u : 0xFFFFFFu; })},
      {"noise, then its copy below",
       Make(200, 6, [&](int x, int y) { return y < 3 ? noise(x, y) : 0x808080u; })},
      {"one row", Make(700, 1, [](int x, int) { return x % 250 < 200 ? 0xFFFFFFu : 0x0000FFu; })},
      {"one column", Make(1, 300, [](int, int y) { return y / 4 % 3 ? 0xFFFFFFu : 0x102030u; })},
      // Some of the repeated rows come first in a block, after the codes
      // of the rows they repeat were sent with the block before.
      {"noise rows, each three times, over several blocks",
       [&] {
         Raster r = Make(300, 400, noise);
         for (size_t y = 1; y < 400; ++y)
           if (y % 3) std::copy_n(&r.pixels[(y - 1) * 300], 300, &r.pixels[y * 300]);
         return r;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Raster& r = c.raster;
    // Padded rows, and the unused top byte set, as cairo may leave them.
    const int stride = r.width * 4 + 12;
    std::vector<unsigned char> surface(static_cast<size_t>(stride) * r.height, 0xAB);
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) {
        const uint32_t word = r.pixels[static_cast<size_t>(y) * r.width + x] | 0xFF000000u;
        std::memcpy(&surface[static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x)], &word,
                    4);
      }
    }
    std::string png;
    report::EncodePng(surface.data(), r.width, r.height, stride, 150, png);
    int width = 0, height = 0;
    const auto decoded = Decode(png, width, height);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(width, r.width);
    EXPECT_EQ(height, r.height);
    EXPECT_EQ(decoded, r.pixels);
  }
}

TEST(EncodePng, CodesCutToDeflatesLongestReadBack) {
  // Bytes of 18 values, each 1.8 times as many as the one before (more
  // than the golden ratio: Huffman's tree is then a chain), none the same
  // as the byte before it, the pixel's before it or the one above: all
  // literals, whose code would run to 17 bits where deflate takes 15 at
  // most. What cannot be placed so is a value of its own.
  constexpr int kWidth = 100;
  constexpr size_t kRow = 1 + 3 * kWidth;  // the filter byte, then the pixels
  std::vector<int> left(19);  // how many of each value are still to place
  for (size_t v = 1; v < left.size(); ++v)
    left[v] = static_cast<int>(std::ceil(std::pow(1.8, static_cast<double>(v - 1))));
  std::vector<int> bytes;
  auto clashes = [&bytes](int v) {
    const size_t at = bytes.size();
    return bytes[at - 1] == v || (at >= 3 && bytes[at - 3] == v) ||
           (at >= kRow && bytes[at - kRow] == v);
  };
  while (std::any_of(left.begin(), left.end(), [](int n) { return n > 0; }) ||
         bytes.size() % kRow != 0) {
    if (bytes.size() % kRow == 0) {
      bytes.push_back(0);
      continue;
    }
    int most = 0;
    for (int v = 1; v < static_cast<int>(left.size()); ++v)
      if (left[v] > 0 && !clashes(v) && (most == 0 || left[v] > left[most])) most = v;
    if (most == 0)
      for (most = 100; clashes(most); ++most) {
      }
    else --left[most];
    bytes.push_back(most);
  }
  const int height = static_cast<int>(bytes.size() / kRow);
  const Raster r = Make(kWidth, height, [&bytes](int x, int y) {
    const size_t at = static_cast<size_t>(y) * kRow + 1 + 3 * static_cast<size_t>(x);
    return static_cast<uint32_t>(bytes[at] << 16 | bytes[at + 1] << 8 | bytes[at + 2]);
  });
  std::string png;
  report::EncodePng(reinterpret_cast<const unsigned char*>(r.pixels.data()), r.width, r.height,
                    r.width * 4, 96, png);
  int width = 0, decoded_height = 0;
  EXPECT_EQ(Decode(png, width, decoded_height), r.pixels);
}

TEST(EncodePng, FlatPaperTakesLittleRoom) {
  // A blank page of a 300 dpi picture: runs, not bytes, and each run's
  // symbols in a bit or two (in the fixed codes, 13: a 159th of the bytes;
  // deflate's best is about a thousandth).
  const Raster white = Make(3000, 3000, [](int, int) { return 0xFFFFFFu; });
  std::string png;
  report::EncodePng(reinterpret_cast<const unsigned char*>(white.pixels.data()), white.width,
                    white.height, white.width * 4, 300, png);
  EXPECT_LT(png.size(), 3000u * 3000u * 3u / 500u);
  int width = 0, height = 0;
  EXPECT_EQ(Decode(png, width, height), white.pixels);
}

}  // namespace
