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

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace report {
namespace {

// Deflate (RFC 1951) with matches at three distances only: the same byte
// of the row above, the pixel to the left and the byte to the left. A row
// is its filter byte (0, none) and its RGB bytes, so a row like the one
// above is a few matches and a run of white a few more; what is left, the
// edges of lines and letters, goes as literals. The symbols of some rows
// are gathered and sent as one block of Huffman codes made for them: a
// run of paper is the same few symbols over and over, which the fixed
// codes would send in 13 bits each, and codes of its own in two or three.
// A pass over the pixels instead of a search.

// A Huffman code, or one with its extra bits after it: deflate sends
// Huffman codes most significant bit first, so `bits` holds it reversed.
struct Code {
  uint32_t bits = 0;
  uint32_t count = 0;
};

constexpr uint32_t Reversed(uint32_t code, int count) {
  uint32_t reversed = 0;
  for (int i = 0; i < count; ++i) reversed |= ((code >> i) & 1u) << (count - 1 - i);
  return reversed;
}

constexpr int kLiteralLengthSymbols = 286;  // 0-255 literals, 256 the block's end, 257-285 lengths
constexpr int kEndOfBlock = 256;
constexpr int kDistanceSymbols = 30;
constexpr int kCodeLengthSymbols = 19;
constexpr int kMaxCodeLength = 15;
constexpr int kMaxCodeLengthCodeLength = 7;

// The fixed code's lengths, for a block too small to pay for codes of its own.
constexpr int FixedLength(int symbol) {
  return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
}

// For each match length, 3 to 258: its symbol and extra bits.
struct LengthSymbol {
  uint16_t symbol = 0;
  uint8_t extra_count = 0;
  uint8_t extra = 0;
};
constexpr auto kLengthSymbols = [] {
  constexpr std::array<uint16_t, 29> base = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr std::array<uint8_t, 29> extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  std::array<LengthSymbol, 259> codes{};
  size_t l = 0;
  for (int length = 3; length <= 258; ++length) {
    while (l + 1 < base.size() && base[l + 1] <= length) ++l;
    codes[static_cast<size_t>(length)] = {static_cast<uint16_t>(257 + l), extra[l],
                                          static_cast<uint8_t>(length - base[l])};
  }
  return codes;
}();

// A distance's symbol and extra bits.
struct DistanceSymbol {
  int symbol = 0;
  int extra_count = 0;
  uint32_t extra = 0;
};
DistanceSymbol ForDistance(int distance) {
  if (distance <= 4) return {distance - 1, 0, 0};
  // Symbols 2k+2 and 2k+3 cover 2^(k+1) < distance <= 2^(k+2), k extra bits each.
  int k = 1;
  while ((4 << k) < distance) ++k;
  int base = (2 << k) + 1;
  int symbol = 2 * k + 2;
  if (distance - base >= (1 << k)) {
    ++symbol;
    base += 1 << k;
  }
  return {symbol, k, static_cast<uint32_t>(distance - base)};
}

// How many codes of each length, those that were longer than `limit`
// counted at it: codes above them go a bit longer until the lengths make a
// code again.
void CutToLimit(std::array<int, 64>& at_length, int limit) {
  uint32_t room = 0;
  for (int l = 1; l <= limit; ++l) room += static_cast<uint32_t>(at_length[l]) << (limit - l);
  while (room > (1u << limit)) {
    --at_length[limit];
    for (int l = limit - 1; l > 0; --l) {
      if (at_length[l] > 0) {
        --at_length[l];
        at_length[l + 1] += 2;
        break;
      }
    }
    --room;
  }
}

// Lengths of a Huffman code for `frequency`, none longer than `limit`;
// a symbol that never occurs gets none. Two symbols at least get one:
// inflaters take a code of a single symbol for a broken one.
template <size_t N>
std::array<uint8_t, N> HuffmanLengths(std::array<uint32_t, N> frequency, int limit) {
  std::array<uint8_t, N> lengths{};
  auto used = std::count_if(frequency.begin(), frequency.end(), [](uint32_t f) { return f > 0; });
  for (size_t s = 0; used < 2; ++s) {
    if (frequency[s] == 0) {
      frequency[s] = 1;
      ++used;
    }
  }
  // Leaves by frequency, then the tree by two queues: the leaves in order,
  // and the inner nodes, made in order of weight.
  std::array<uint64_t, N> leaves;  // frequency, then symbol: one number to sort
  size_t n = 0;
  for (size_t s = 0; s < N; ++s)
    if (frequency[s] > 0) leaves[n++] = uint64_t{frequency[s]} << 16 | s;
  std::sort(leaves.begin(), leaves.begin() + static_cast<ptrdiff_t>(n));
  std::array<uint64_t, 2 * N> weight{};
  std::array<uint16_t, 2 * N> parent{};
  for (size_t i = 0; i < n; ++i) weight[i] = leaves[i] >> 16;
  size_t next_leaf = 0, next_inner = n;
  auto lightest = [&](size_t made) {
    if (next_leaf < n && (next_inner == made || weight[next_leaf] <= weight[next_inner]))
      return next_leaf++;
    return next_inner++;
  };
  for (size_t made = n; made < 2 * n - 1; ++made) {
    const size_t a = lightest(made), b = lightest(made);
    weight[made] = weight[a] + weight[b];
    parent[a] = parent[b] = static_cast<uint16_t>(made);
  }
  std::array<uint8_t, 2 * N> depth{};
  std::array<int, 64> at_length{};
  for (size_t node = 2 * n - 1; node-- > 0;) {
    if (node < 2 * n - 2) depth[node] = static_cast<uint8_t>(depth[parent[node]] + 1);
    if (node < n) ++at_length[std::min<int>(depth[node], limit)];
  }
  CutToLimit(at_length, limit);
  // The rarest symbols take the longest codes.
  size_t leaf = 0;
  for (int l = limit; l > 0; --l)
    for (int i = 0; i < at_length[l]; ++i)
      lengths[leaves[leaf++] & 0xFFFF] = static_cast<uint8_t>(l);
  return lengths;
}

// The canonical codes of these lengths.
template <size_t N>
std::array<Code, N> CanonicalCodes(const std::array<uint8_t, N>& lengths) {
  std::array<uint32_t, kMaxCodeLength + 1> count{}, next{};
  for (const uint8_t l : lengths) ++count[l];
  count[0] = 0;
  for (int l = 1, code = 0; l <= kMaxCodeLength; ++l) {
    code = (code + static_cast<int>(count[l - 1])) << 1;
    next[l] = static_cast<uint32_t>(code);
  }
  std::array<Code, N> codes{};
  for (size_t s = 0; s < N; ++s)
    if (lengths[s] > 0) codes[s] = {Reversed(next[lengths[s]]++, lengths[s]), lengths[s]};
  return codes;
}

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}

  // Up to 32 bits at a time.
  void Put(uint32_t bits, uint32_t count) {
    acc_ |= static_cast<uint64_t>(bits) << filled_;
    filled_ += count;
    if (filled_ >= 32) {
      const char bytes[4] = {static_cast<char>(acc_), static_cast<char>(acc_ >> 8),
                             static_cast<char>(acc_ >> 16), static_cast<char>(acc_ >> 24)};
      out_.append(bytes, 4);
      acc_ >>= 32;
      filled_ -= 32;
    }
  }
  void Put(Code code) { Put(code.bits, code.count); }
  // Out to the end of the byte.
  void Flush() {
    for (; filled_ > 0; filled_ -= std::min(filled_, 8u)) {
      out_.push_back(static_cast<char>(acc_));
      acc_ >>= 8;
    }
  }

 private:
  std::string& out_;
  uint64_t acc_ = 0;
  uint32_t filled_ = 0;
};

// The three distances a match may take, as `Symbols` names them, and a
// literal's none.
enum Reach : uint32_t { kAbove, kPixel, kByte, kReaches, kNoReach = kReaches };

// A symbol is a literal's byte, or 253 + a match's length (256 to 511),
// with its reach above: sending and counting it take no branch.
constexpr uint32_t kReachShift = 9;
constexpr uint32_t Literal(unsigned char value) { return value | kNoReach << kReachShift; }
constexpr uint32_t Match(int length, Reach reach) {
  return static_cast<uint32_t>(253 + length) | reach << kReachShift;
}
constexpr uint32_t kSymbolMask = (1u << kReachShift) - 1;

// A row's symbols, and how many matches take each reach.
struct RowSymbols {
  std::vector<uint32_t> list;
  std::array<uint32_t, kReaches> reaches{};

  void Clear() {
    list.clear();
    reaches.fill(0);
  }
  void Add(uint32_t symbol) { list.push_back(symbol); }
  void Add(int length, Reach reach) {
    list.push_back(Match(length, reach));
    ++reaches[reach];
  }
};

// The symbols of some rows, with how often each occurs, sent as one block.
class Block {
 public:
  explicit Block(const std::array<DistanceSymbol, kReaches>& distances) : distances_(distances) {
    Clear();
  }

  size_t size() const { return symbols_.size(); }

  void Append(const RowSymbols& row) {
    for (const uint32_t s : row.list) ++symbol_count_[s & kSymbolMask];
    for (size_t r = 0; r < kReaches; ++r) reach_count_[r] += row.reaches[r];
    symbols_.insert(symbols_.end(), row.list.begin(), row.list.end());
  }

  // The block, under codes made for it or the fixed ones, whichever takes less.
  void Send(bool last, BitWriter& out) {
    std::array<uint32_t, kLiteralLengthSymbols> literal_length{};
    std::array<uint32_t, kDistanceSymbols> distance{};
    std::copy_n(symbol_count_.begin(), 256, literal_length.begin());
    for (int length = 3; length <= 258; ++length)
      literal_length[kLengthSymbols[static_cast<size_t>(length)].symbol] +=
          symbol_count_[253 + static_cast<size_t>(length)];
    for (size_t r = 0; r < kReaches; ++r)
      distance[static_cast<size_t>(distances_[r].symbol)] += reach_count_[r];
    literal_length[kEndOfBlock] = 1;
    const auto ll_lengths = HuffmanLengths(literal_length, kMaxCodeLength);
    const auto d_lengths = HuffmanLengths(distance, kMaxCodeLength);
    const Header header(ll_lengths, d_lengths);
    uint64_t own = header.bits, fixed = 0;
    for (int s = 0; s < kLiteralLengthSymbols; ++s) {
      own += uint64_t{literal_length[s]} * ll_lengths[s];
      fixed += uint64_t{literal_length[s]} * static_cast<uint64_t>(FixedLength(s));
    }
    for (int s = 0; s < kDistanceSymbols; ++s) {
      own += uint64_t{distance[s]} * d_lengths[s];
      fixed += uint64_t{distance[s]} * 5;
    }
    out.Put(last ? 1 : 0, 1);
    if (own < fixed) {
      out.Put(2, 2);
      header.Send(out);
      SendSymbols(CanonicalCodes(ll_lengths), CanonicalCodes(d_lengths), out);
    } else {
      out.Put(1, 2);
      std::array<uint8_t, kLiteralLengthSymbols> fixed_ll{};
      for (int s = 0; s < kLiteralLengthSymbols; ++s)
        fixed_ll[s] = static_cast<uint8_t>(FixedLength(s));
      std::array<uint8_t, kDistanceSymbols> fixed_d{};
      fixed_d.fill(5);
      SendSymbols(CanonicalCodes(fixed_ll), CanonicalCodes(fixed_d), out);
    }
    Clear();
  }

 private:
  // The code lengths of a block of its own codes, as deflate sends them:
  // runs of a length, and of no code, taken together, under a Huffman code
  // of their own.
  struct Header {
    Header(const std::array<uint8_t, kLiteralLengthSymbols>& ll,
           const std::array<uint8_t, kDistanceSymbols>& d) {
      literal_lengths = kLiteralLengthSymbols;
      while (ll[static_cast<size_t>(literal_lengths - 1)] == 0) --literal_lengths;
      distances = kDistanceSymbols;
      while (distances > 1 && d[static_cast<size_t>(distances - 1)] == 0) --distances;
      std::vector<uint8_t> all(ll.begin(), ll.begin() + literal_lengths);
      all.insert(all.end(), d.begin(), d.begin() + distances);
      std::array<uint32_t, kCodeLengthSymbols> frequency{};
      for (size_t i = 0; i < all.size();) {
        const uint8_t l = all[i];
        size_t run = 1;
        while (i + run < all.size() && all[i + run] == l) ++run;
        i += run;
        if (l == 0 && run >= 3) {
          for (; run >= 11; run -= std::min<size_t>(run, 138))
            runs.push_back({18, static_cast<uint32_t>(std::min<size_t>(run, 138) - 11)});
          if (run >= 3) {
            runs.push_back({17, static_cast<uint32_t>(run - 3)});
            run = 0;
          }
        } else if (run >= 4) {
          runs.push_back({l, 0});
          for (--run; run >= 3; run -= std::min<size_t>(run, 6))
            runs.push_back({16, static_cast<uint32_t>(std::min<size_t>(run, 6) - 3)});
        }
        for (; run > 0; --run) runs.push_back({l, 0});
      }
      for (const Run& r : runs) ++frequency[r.symbol];
      lengths = HuffmanLengths(frequency, kMaxCodeLengthCodeLength);
      code_lengths = CodeLengthsSent(lengths);
      bits = 5 + 5 + 4 + 3 * static_cast<uint64_t>(code_lengths);
      for (const Run& r : runs) bits += lengths[r.symbol] + kExtra[r.symbol];
    }

    void Send(BitWriter& out) const {
      out.Put(static_cast<uint32_t>(literal_lengths - 257), 5);
      out.Put(static_cast<uint32_t>(distances - 1), 5);
      out.Put(static_cast<uint32_t>(code_lengths - 4), 4);
      for (int i = 0; i < code_lengths; ++i) out.Put(lengths[kOrder[static_cast<size_t>(i)]], 3);
      const auto codes = CanonicalCodes(lengths);
      for (const Run& r : runs) {
        out.Put(codes[r.symbol]);
        out.Put(r.extra, kExtra[r.symbol]);
      }
    }

    // How many of the code-length code's lengths go, in their order: up to
    // the last one used, and four at least, as deflate wants.
    static int CodeLengthsSent(const std::array<uint8_t, kCodeLengthSymbols>& lengths) {
      int sent = kCodeLengthSymbols;
      while (sent > 4 && lengths[kOrder[static_cast<size_t>(sent - 1)]] == 0) --sent;
      return sent;
    }

    struct Run {
      uint8_t symbol;
      uint32_t extra;
    };
    static constexpr std::array<uint8_t, kCodeLengthSymbols> kOrder = {
        16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    static constexpr std::array<uint32_t, kCodeLengthSymbols> kExtra = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
    int literal_lengths = 0, distances = 0, code_lengths = 0;
    std::vector<Run> runs;
    std::array<uint8_t, kCodeLengthSymbols> lengths{};
    uint64_t bits = 0;
  };

  void SendSymbols(const std::array<Code, kLiteralLengthSymbols>& ll,
                   const std::array<Code, kDistanceSymbols>& d, BitWriter& out) const {
    // Each literal's code, each length's code and extra bits as one, and
    // each distance's.
    std::array<Code, kSymbolMask + 1> symbols{};
    std::copy_n(ll.begin(), 256, symbols.begin());
    for (int length = 3; length <= 258; ++length) {
      const LengthSymbol& l = kLengthSymbols[static_cast<size_t>(length)];
      const Code& c = ll[l.symbol];
      symbols[253 + static_cast<size_t>(length)] = {c.bits | uint32_t{l.extra} << c.count,
                                                    c.count + l.extra_count};
    }
    std::array<Code, kReaches + 1> reaches{};  // a literal's: none
    for (size_t r = 0; r < kReaches; ++r) {
      const Code& c = d[static_cast<size_t>(distances_[r].symbol)];
      reaches[r] = {c.bits | distances_[r].extra << c.count,
                    c.count + static_cast<uint32_t>(distances_[r].extra_count)};
    }
    for (const uint32_t s : symbols_) {
      out.Put(symbols[s & kSymbolMask]);
      out.Put(reaches[s >> kReachShift]);
    }
    out.Put(ll[kEndOfBlock]);
  }

  void Clear() {
    symbols_.clear();
    symbol_count_.fill(0);
    reach_count_.fill(0);
  }

  const std::array<DistanceSymbol, kReaches>& distances_;
  std::vector<uint32_t> symbols_;
  std::array<uint32_t, kSymbolMask + 1> symbol_count_{};
  std::array<uint32_t, kReaches> reach_count_{};
};

// A block of about this many symbols: enough for its codes to pay for
// themselves, few enough for them to follow a picture's parts.
constexpr size_t kBlockSymbols = 1 << 16;

// How many bytes from `a` equal those from `b`, up to `limit`.
inline int Same(const unsigned char* a, const unsigned char* b, int limit) {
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
// a PNG row is its filter byte (0, none) and the RGB bytes. Each pixel is
// stored as four bytes, its fourth overwritten by the next pixel's first:
// `dst` has a byte to spare at the end.
void RgbRow(const uint32_t* src, int width, unsigned char* dst) {
  *dst++ = 0;
  for (int x = 0; x < width; ++x, dst += kPixelBytes) {
    const uint32_t rgb = __builtin_bswap32(src[x]) >> 8;  // little-endian: R first in memory
    std::memcpy(dst, &rgb, 4);
  }
}

// The three bytes from `p`, which has a fourth after them.
inline uint32_t Three(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v & 0xFFFFFFu;  // little-endian: the first three bytes
}

// One row as matches and literals; `above` is null for the first row and
// for one too wide to reach back to. Both have a byte to spare at the end.
void DeflateRow(const unsigned char* row, int row_bytes, const unsigned char* above,
                RowSymbols& symbols) {
  symbols.Clear();
  for (int at = 0; at < row_bytes;) {
    const int limit = std::min(kMaxMatch, row_bytes - at);
    // The first three bytes tell whether a match is there at all: most
    // bytes that are no match's, the edges of lines and letters, cost
    // nothing more.
    const uint32_t here = limit >= 3 ? Three(row + at) : 0;
    const bool up3 = limit >= 3 && above && here == Three(above + at);
    const bool left3 = limit >= 3 && at >= kPixelBytes && here == Three(row + at - kPixelBytes);
    const bool byte3 = limit >= 3 && at >= 1 && here == Three(row + at - 1);
    if (!up3 && !left3 && !byte3) {
      symbols.Add(Literal(row[at]));
      ++at;
      continue;
    }
    const int up = up3 ? Same(row + at, above + at, limit) : 0;
    const int left = left3 ? Same(row + at, row + at - kPixelBytes, limit) : 0;
    // The pixel to the left costs no extra bits, the row above up to 13;
    // the byte to the left takes in a grey pixel (antialiasing's).
    const int same = byte3 && std::max(left, up) < 3 ? Same(row + at, row + at - 1, limit) : 0;
    if (left >= 3 && left >= up) {
      symbols.Add(left, kPixel);
      at += left;
    } else if (same >= 3) {
      symbols.Add(same, kByte);
      at += same;
    } else {
      symbols.Add(up, kAbove);
      at += up;
    }
  }
}

// zlib's Adler-32 of `size` bytes, continued from `adler`. With SSE2, 16
// bytes at a time: zlib's own takes one at a time, and a row's checksum
// would cost a fifth of the picture's time.
uint32_t Adler32(uint32_t adler, const unsigned char* p, size_t size) {
#ifdef __SSE2__
  constexpr uint32_t kBase = 65521;
  constexpr size_t kBlock = 5552;  // the most bytes before the sums could overflow; 16 divides it
  uint64_t a = adler & 0xFFFF, b = adler >> 16;
  const __m128i zero = _mm_setzero_si128();
  const __m128i first = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i second = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  auto total = [](__m128i v) {
    uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
    return uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
  };
  while (size >= 16) {
    // Each byte adds itself to a, and to b once for each byte from it on:
    // 16 for each chunk after its own, and 16 down to 1 in its own.
    const size_t chunks = std::min(size, kBlock) / 16;
    __m128i sums = zero, earlier = zero, weighted = zero;
    for (size_t i = 0; i < chunks; ++i, p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      earlier = _mm_add_epi32(earlier, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), first));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), second));
    }
    size -= chunks * 16;
    b = (b + 16 * a * chunks + 16 * total(earlier) + total(weighted)) % kBase;
    a = (a + total(sums)) % kBase;
  }
  for (; size > 0; --size) {
    a += *p++;
    b += a;
  }
  return static_cast<uint32_t>((b % kBase) << 16 | (a % kBase));
#else
  return static_cast<uint32_t>(adler32(adler, p, static_cast<uInt>(size)));
#endif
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
  const std::array<DistanceSymbol, kReaches> distances = {ForDistance(up_reachable ? row_bytes : 1),
                                                          ForDistance(kPixelBytes), ForDistance(1)};
  std::vector<unsigned char> above(static_cast<size_t>(row_bytes) + 1),
      row(static_cast<size_t>(row_bytes) + 1);
  std::string idat = "\x78\x01";  // zlib: deflate, 32 KiB window, no dictionary
  BitWriter bits(idat);
  Block block(distances);
  RowSymbols row_symbols;
  uLong adler = adler32(0, nullptr, 0);
  uLong row_adler = 0;
  const uint32_t* previous = nullptr;
  for (int y = 0; y < height; ++y) {
    if (block.size() >= kBlockSymbols) block.Send(false, bits);
    const auto* src =
        reinterpret_cast<const uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride);
    // A row the same as the one above (most of a picture's blank paper):
    // its matches and checksum are those of the row above. The matches of
    // that row hold here too, the row above it being the same as this one's.
    if (previous && std::memcmp(src, previous, static_cast<size_t>(width) * 4) == 0) {
      block.Append(row_symbols);
      adler = adler32_combine(adler, row_adler, row_bytes);
      continue;
    }
    previous = src;
    RgbRow(src, width, row.data());
    row_adler = Adler32(1, row.data(), static_cast<size_t>(row_bytes));
    adler = adler32_combine(adler, row_adler, row_bytes);
    DeflateRow(row.data(), row_bytes, y > 0 && up_reachable ? above.data() : nullptr, row_symbols);
    block.Append(row_symbols);
    std::swap(row, above);
  }
  block.Send(true, bits);
  bits.Flush();
  idat += Be32(static_cast<uint32_t>(adler));
  Chunk(out, "IDAT", idat);
  Chunk(out, "IEND", "");
}

}  // namespace report
