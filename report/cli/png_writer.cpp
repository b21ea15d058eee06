#include "report/cli/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace report {
namespace {

// Deflate (RFC 1951) in one block of the fixed Huffman codes, with matches
// at two distances only: the same byte of the row above and the pixel to
// the left. A row is its filter byte (0, none) and its RGB bytes, so a row
// like the one above is a few matches and a run of white a few more; what
// is left, the edges of lines and letters, goes as literals. It costs a
// little more than zlib's best, and a pass over the pixels instead of a
// search.
struct HuffmanCode {
  uint16_t bits = 0;  // reversed: deflate sends Huffman codes most significant bit first
  uint8_t count = 0;
};

constexpr HuffmanCode Reversed(uint32_t code, int count) {
  uint32_t reversed = 0;
  for (int i = 0; i < count; ++i) reversed |= ((code >> i) & 1u) << (count - 1 - i);
  return {static_cast<uint16_t>(reversed), static_cast<uint8_t>(count)};
}

// The fixed literal/length codes, 0 to 287.
constexpr auto kFixedCodes = [] {
  std::array<HuffmanCode, 288> codes{};
  for (uint32_t v = 0; v < codes.size(); ++v) {
    codes[v] = v < 144   ? Reversed(0x30 + v, 8)
               : v < 256 ? Reversed(0x190 + v - 144, 9)
               : v < 280 ? Reversed(v - 256, 7)
                         : Reversed(0xC0 + v - 280, 8);
  }
  return codes;
}();

// For each match length, 3 to 258: its symbol's code and extra bits.
struct LengthCode {
  HuffmanCode symbol;
  uint8_t extra_count = 0;
  uint8_t extra = 0;
};
constexpr auto kLengthCodes = [] {
  constexpr std::array<uint16_t, 29> base = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr std::array<uint8_t, 29> extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  std::array<LengthCode, 259> codes{};
  size_t l = 0;
  for (int length = 3; length <= 258; ++length) {
    while (l + 1 < base.size() && base[l + 1] <= length) ++l;
    codes[static_cast<size_t>(length)] = {kFixedCodes[257 + l], extra[l],
                                          static_cast<uint8_t>(length - base[l])};
  }
  return codes;
}();

// Deflate (RFC 1951) in one block of the fixed Huffman codes, with matches
// at two distances only: the same byte of the row above and the pixel to
// the left. A row is its filter byte (0, none) and its RGB bytes, so a row
// like the one above is a few matches and a run of white a few more; what
// is left, the edges of lines and letters, goes as literals. It costs a
// little more room than zlib's best, and a pass over the pixels instead of
// a search.
class Deflater {
 public:
  explicit Deflater(std::string& out) : out_(out) {}

  void Bits(uint32_t value, int count) {
    if (count == 0) return;
    if (recording_) recorded_.push_back(value | static_cast<uint32_t>(count) << 24);
    acc_ |= static_cast<uint64_t>(value) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      out_.push_back(static_cast<char>(acc_ & 0xFF));
      acc_ >>= 8;
      filled_ -= 8;
    }
  }
  void Send(HuffmanCode code) { Bits(code.bits, code.count); }

  // What is sent from Record() on, to send the same once more with
  // Replay(): a row like the one above takes the same matches.
  void Record() {
    recorded_.clear();
    recording_ = true;
  }
  void Replay() {
    recording_ = false;
    for (const uint32_t bits : recorded_) Bits(bits & 0xFFFFFFu, static_cast<int>(bits >> 24));
  }
  void Literal(unsigned char value) { Send(kFixedCodes[value]); }

  // A distance's code and extra bits; the distances are few, so the
  // caller works each out once.
  struct Distance {
    HuffmanCode code;
    int extra_count = 0;
    uint32_t extra = 0;
  };
  static Distance DistanceCode(int distance) {
    if (distance <= 4) return {Reversed(static_cast<uint32_t>(distance - 1), 5), 0, 0};
    // Codes 2k+2 and 2k+3 cover 2^(k+1) < distance <= 2^(k+2), k extra bits each.
    int k = 1;
    while ((4 << k) < distance) ++k;
    int base = (2 << k) + 1;
    uint32_t code = 2 * static_cast<uint32_t>(k) + 2;
    if (distance - base >= (1 << k)) {
      ++code;
      base += 1 << k;
    }
    return {Reversed(code, 5), k, static_cast<uint32_t>(distance - base)};
  }
  void Match(int length, const Distance& distance) {
    const LengthCode& l = kLengthCodes[static_cast<size_t>(length)];
    Send(l.symbol);
    Bits(l.extra, l.extra_count);
    Send(distance.code);
    Bits(distance.extra, distance.extra_count);
  }
  void Finish() {
    Send(kFixedCodes[256]);
    if (filled_ > 0) Bits(0, 8 - filled_);
  }

 private:
  std::string& out_;
  uint64_t acc_ = 0;
  int filled_ = 0;
  bool recording_ = false;
  std::vector<uint32_t> recorded_;
};

// How many bytes from `a` equal those from `b`, up to `limit`.
int Same(const unsigned char* a, const unsigned char* b, int limit) {
  int n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + __builtin_ctzll(x ^ y) / 8;  // little-endian: first byte lowest
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

constexpr int kMaxMatch = 258;
constexpr int kMaxDistance = 32768;
constexpr int kPixelBytes = 3;

// cairo's RGB24 is one native-endian 32-bit word per pixel, 0x00RRGGBB;
// a PNG row is its filter byte (0, none) and the RGB bytes.
void RgbRow(const uint32_t* src, int width, unsigned char* dst) {
  *dst++ = 0;
  for (int x = 0; x < width; ++x) {
    const uint32_t p = src[x];
    *dst++ = static_cast<unsigned char>(p >> 16);
    *dst++ = static_cast<unsigned char>(p >> 8);
    *dst++ = static_cast<unsigned char>(p);
  }
}

struct Distances {
  Deflater::Distance above, pixel, byte;
};

// One row as matches and literals; `above` is null for the first row and
// for one too wide to reach back to.
void DeflateRow(const std::vector<unsigned char>& row, const unsigned char* above,
                const Distances& distances, Deflater& deflate) {
  const int row_bytes = static_cast<int>(row.size());
  for (int at = 0; at < row_bytes;) {
    const int limit = std::min(kMaxMatch, row_bytes - at);
    const int up = above ? Same(row.data() + at, above + at, limit) : 0;
    const int left =
        at >= kPixelBytes ? Same(row.data() + at, row.data() + at - kPixelBytes, limit) : 0;
    // The pixel to the left costs no extra bits, the row above up to 13;
    // the byte to the left takes in a grey pixel (antialiasing's).
    const int same =
        at >= 1 && std::max(left, up) < 3 ? Same(row.data() + at, row.data() + at - 1, limit) : 0;
    if (left >= 3 && left >= up) {
      deflate.Match(left, distances.pixel);
      at += left;
    } else if (same >= 3) {
      deflate.Match(same, distances.byte);
      at += same;
    } else if (up >= 3) {
      deflate.Match(up, distances.above);
      at += up;
    } else {
      deflate.Literal(row[static_cast<size_t>(at)]);
      ++at;
    }
  }
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  auto be32 = [&out](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
  };
  be32(static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out += data;
  be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(out.data() + start),
                                   static_cast<uInt>(out.size() - start))));
}

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

}  // namespace

void EncodePng(const unsigned char* pixels, int width, int height, int stride, int dpi,
               std::string& out) {
  out.append("\x89PNG\r\n\x1a\n", 8);
  // 8 bits per channel, RGB, deflate, filters of method 0, no interlace.
  Chunk(out, "IHDR",
        Be32(static_cast<uint32_t>(width)) + Be32(static_cast<uint32_t>(height)) +
            std::string("\x08\x02\x00\x00\x00", 5));
  const auto per_metre = Be32(static_cast<uint32_t>(std::lround(dpi / 0.0254)));
  Chunk(out, "pHYs", per_metre + per_metre + "\x01");  // per metre

  const int row_bytes = 1 + kPixelBytes * width;
  // Too wide a row has its row above out of deflate's reach.
  const bool up_reachable = row_bytes <= kMaxDistance;
  const Distances distances{Deflater::DistanceCode(up_reachable ? row_bytes : 1),
                            Deflater::DistanceCode(kPixelBytes), Deflater::DistanceCode(1)};
  std::vector<unsigned char> above(static_cast<size_t>(row_bytes)),
      row(static_cast<size_t>(row_bytes));
  std::string idat = "\x78\x01";  // zlib: deflate, 32 KiB window, no dictionary
  Deflater deflate(idat);
  deflate.Bits(1, 1);  // the last block
  deflate.Bits(1, 2);  // of the fixed codes
  uLong adler = adler32(0, nullptr, 0);
  uLong row_adler = 0;
  const uint32_t* previous = nullptr;
  for (int y = 0; y < height; ++y) {
    const auto* src =
        reinterpret_cast<const uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride);
    // A row the same as the one above (most of a picture's blank paper):
    // its matches and checksum are those of the row above. The matches of
    // that row hold here too, the row above it being the same as this one's.
    if (previous && std::memcmp(src, previous, static_cast<size_t>(width) * 4) == 0) {
      deflate.Replay();
      adler = adler32_combine(adler, row_adler, row_bytes);
      continue;
    }
    previous = src;
    deflate.Record();
    RgbRow(src, width, row.data());
    row_adler = adler32(adler32(0, nullptr, 0), row.data(), static_cast<uInt>(row_bytes));
    adler = adler32_combine(adler, row_adler, row_bytes);
    DeflateRow(row, y > 0 && up_reachable ? above.data() : nullptr, distances, deflate);
    std::swap(row, above);
  }
  deflate.Finish();
  idat += Be32(static_cast<uint32_t>(adler));
  Chunk(out, "IDAT", idat);
  Chunk(out, "IEND", "");
}

}  // namespace report
