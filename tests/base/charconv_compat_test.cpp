// The web edition's floating-point to_chars and from_chars against the
// standard library's, where the native build has them.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "base/charconv_compat.h"

namespace {

namespace compat = platform::charconv_compat;

// The reference text. The shortest form of a double needs at most 24 characters, as in
// "-2.2250738585072014e-308", so 64 leave room. to_chars writes no terminating zero, hence the
// string is built from the end pointer.
template <typename T>
std::string Std(T v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

template <typename T>
std::string Compat(T v) {
  char buf[64];
  const auto r = compat::ToChars(buf, buf + sizeof buf, v);
  EXPECT_EQ(r.ec, std::errc{});
  return std::string(buf, r.ptr);
}

TEST(CharconvCompat, ShortestFloatsAsTheStandardWritesThem) {
  // The fixed seed gives the same values in each run, so a failure can be repeated.
  std::mt19937 random(866);
  std::uniform_int_distribution<uint32_t> bits;
  for (int i = 0; i < 50000; ++i) {
    const float v = std::bit_cast<float>(bits(random));
    // Random bits also form infinities and NaNs, about one in 256 for float, which are skipped
    // here. Infinity has its own place in the list below.
    if (!std::isfinite(v)) continue;
    // Prints the bit pattern on failure, which identifies the float exactly where its decimal form
    // might be the thing in doubt.
    ASSERT_EQ(Compat(v), Std(v)) << std::bit_cast<uint32_t>(v);
  }
  // Powers of two, where the numbers reading back lie unevenly around the
  // value, and the program's own values.
  for (int e = -149; e <= 127; ++e) {
    // The exponents run from the smallest subnormal, 2^-149, to the largest power of two a float
    // holds, 2^127.
    const float v = std::ldexp(1.0f, e);
    ASSERT_EQ(Compat(v), Std(v)) << "2^" << e;
  }
  for (const float v : {0.0f, -0.0f, 1e-10f, 0.5f, 1e22f, 999.0f, 90.54f, -22.071f, 114.17f,
                        std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                        std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(Compat(v), Std(v)) << v;
  }
}

TEST(CharconvCompat, ShortestDoublesAsTheStandardWritesThem) {
  std::mt19937_64 random(866);
  std::uniform_int_distribution<uint64_t> bits;
  for (int i = 0; i < 30000; ++i) {
    const double v = std::bit_cast<double>(bits(random));
    if (!std::isfinite(v)) continue;
    ASSERT_EQ(Compat(v), Std(v)) << std::bit_cast<uint64_t>(v);
  }
  // Steps of 7 take 300 of the powers, from 2^-1074 to 2^1019.
  for (int e = -1074; e <= 1023; e += 7) {
    const double v = std::ldexp(1.0, e);
    ASSERT_EQ(Compat(v), Std(v)) << "2^" << e;
  }
  for (const double v : {0.1, 100.0, 1.0 / 3, -5.194, 1e21, 1e-7, 123456789012345678.0}) {
    EXPECT_EQ(Compat(v), Std(v)) << v;
  }
}

TEST(CharconvCompat, FixedWithAPrecision) {
  // The values include an exact tie (12.5 with no decimals), a number that vanishes at every
  // precision used here (1e-300) and negative zero.
  for (const double v : {0.0, 12.5, -3.0004999, 1e-300, 5e-4, 123456.789, 1e22, -0.0}) {
    for (const int precision : {0, 3, 150}) {
      // The longest text here is 1e22 with 150 decimals: 23 digits, the point and the decimals
      // make 174 characters.
      char a[400], b[400];
      const auto ra = std::to_chars(a, a + sizeof a, v, std::chars_format::fixed, precision);
      const auto rb = compat::ToCharsFixed(b, b + sizeof b, v, precision);
      EXPECT_EQ(std::string(b, rb.ptr), std::string(a, ra.ptr)) << v << " " << precision;
    }
  }
  char small[4];
  // "12345.0" takes seven characters and the buffer has four, so the call must report the error
  // instead of a cut-off number.
  EXPECT_EQ(compat::ToCharsFixed(small, small + sizeof small, 12345.0, 1).ec,
            std::errc::value_too_large);
}

TEST(CharconvCompat, ReadsWhatTheStandardReads) {
  const char* kTexts[] = {"100",   "-5",   "0.5",   ".5",  "5.",    "-.",     ".",   "-",
                          "",      "1e3",  "1e",    "1e+", "2E-2x", "12.5.3", "+1",  " 1",
                          "0x1p3", "1e40", "-1e40", "999", "9.99",  "1,5",    "--1", "3-"};
  for (const char* text : kTexts) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    const char* last = text + std::char_traits<char>::length(text);
    // std::from_chars leaves its target alone on failure, so with the same start value in both,
    // the comparison also proves that FromChars writes nothing then. For "" both must still hold
    // -7.
    float a = -7, b = -7;
    const auto ra = std::from_chars(text, last, a);
    const auto rb = compat::FromChars(text, last, b);
    EXPECT_EQ(rb.ec, ra.ec);
    // Compares how far each one read: "12.5.3" stops after four characters, and "1e" after one,
    // since an exponent without digits is not part of the number.
    EXPECT_EQ(rb.ptr - text, ra.ptr - text);
    EXPECT_EQ(b, a);
    // Reading again as double matters for texts such as "1e40", which is out of range for float
    // but not for double.
    double da = -7, db = -7;
    const auto rda = std::from_chars(text, last, da, std::chars_format::general);
    const auto rdb = compat::FromChars(text, last, db);
    EXPECT_EQ(rdb.ec, rda.ec);
    EXPECT_EQ(rdb.ptr - text, rda.ptr - text);
    EXPECT_EQ(db, da);
  }
}

}  // namespace
