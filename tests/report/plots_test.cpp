/*
 * Checks the curves and phasor diagrams by reading numbers, labels and positions back out of their
 * SVG text with regular expressions. Each text becomes a record with an estimated box, and the
 * boxes are compared pair by pair, while tick and scale bar labels are compared with the values
 * kept in data attributes beside them. One solved circuit, multiplied by a range of factors,
 * supplies the pictures at many magnitudes. The patterns rely on the order of attributes and the
 * line breaks of the SVG writer, so a change of markup there needs the same change here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "report/core/curves.h"
#include "report/core/phasor_diagrams.h"
#include "report/core/solution.h"
#include "report/draw/scale.h"
#include "tests/report/worked_example.h"

namespace {

using report_tests::WorkedExample;

// The value is count times ten to the exponent, written without an exponent: 25 and -4 give
// 0.0025, 8 and 5 give 800000. Trailing zeros after the point are dropped, so 10 and -3 give 0.01,
// and zero is "0" whatever the exponent.
TEST(ReportPlots, ExactDecimalWritesEveryDigitAndNoMore) {
  const struct {
    int64_t count;
    int exponent;
    const char* text;
  } cases[] = {
      {0, -4, "0"},       {0, 5, "0"},
      {1, -4, "0.0001"},  {25, -4, "0.0025"},
      {12, -3, "0.012"},  {10, -3, "0.01"},
      {5, -1, "0.5"},     {15, -1, "1.5"},
      {3, 0, "3"},        {8, 5, "800000"},
      {12, 5, "1200000"}, {-2, -3, "-0.002"},
      {1000, -3, "1"},    {7, -12, "0.000000000007"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(report::ExactDecimal(c.count, c.exponent), c.text) << c.count << "e" << c.exponent;
}

// The bar is 1, 2 or 5 times a power of ten. A fifth of 116 is 23.2 and the bar is 20; a fifth of
// 35 is 7 and the bar is 10, so it may be longer than the fifth as well as shorter.
TEST(ReportPlots, ScaleBarIsARoundLengthNearAFifthOfTheExtent) {
  const struct {
    double largest, bar;
    const char* label;
  } cases[] = {{100, 20, "20"},
               {116, 20, "20"},
               {35, 10, "10"},
               {0.0025, 0.0005, "0.0005"},
               {0.0012, 0.0002, "0.0002"},
               {1e-4, 2e-5, "0.00002"},
               {9e5, 2e5, "200000"},
               {1, 0.2, "0.2"}};
  for (const auto& c : cases) {
    // 580 is the room in pixels for the largest value: with 100 units each takes 5.8 pixels, and
    // the bar of 20 is 116 pixels long.
    const report::Scale s = report::DiagramScale(c.largest, 580);
    EXPECT_DOUBLE_EQ(s.bar_units, c.bar) << c.largest;
    EXPECT_EQ(report::ExactDecimal(s.bar_digit, s.bar_exponent), c.label) << c.largest;
    EXPECT_DOUBLE_EQ(s.px_per_unit, 580 / c.largest);
  }
}

// The texts of an SVG, as threephase-report writes them.
struct Text {
  double x, y, size;
  std::string anchor, content;
  // Characters outside and inside tspan elements are counted apart, because Box gives the latter
  // three quarters of the width.
  int chars = 0, sub_chars = 0;
  bool rotated = false;
};

int CodePoints(const std::string& s) {
  int n = 0;
  // In UTF-8 each byte after a character's first has the top bits 10, so skipping those counts
  // characters: "β" is two bytes and counts as one.
  for (const unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::vector<Text> Texts(const std::string& svg) {
  // The fifth group takes the attributes after text-anchor, where a rotation is looked for. The
  // dot does not match a line break, so a text has to stand on one line to be found.
  static const std::regex text_re(
      R"re(<text x="([-\d.]+)" y="([-\d.]+)" font-size="([\d.]+)" text-anchor="(\w+)"([^>]*)>(.*?)</text>)re");
  static const std::regex sub_re(R"re(<tspan[^>]*>(.*?)</tspan>)re");
  std::vector<Text> out;
  for (std::sregex_iterator m(svg.begin(), svg.end(), text_re), end; m != end; ++m) {
    Text t{std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3]), (*m)[4], (*m)[6]};
    t.rotated = (*m)[5].str().find("rotate") != std::string::npos;
    std::string plain = t.content;
    // Each pass cuts out the first tspan left and searches the shortened text again. The match
    // points into plain, so its parts must be used before plain is assigned.
    for (std::smatch s; std::regex_search(plain, s, sub_re);) {
      t.sub_chars += CodePoints(s[1]);
      plain = s.prefix().str() + s.suffix().str();
    }
    t.chars = CodePoints(plain);
    t.content = plain;
    out.push_back(t);
  }
  return out;
}

// The box the check of the pictures gives a text: 0.62 em a character.
std::array<double, 4> Box(const Text& t) {
  // At size 10, three plain characters and two in a tspan give 10 * 0.62 * (3 + 1.5) = 27.9.
  const double w = t.size * 0.62 * (t.chars + 0.75 * t.sub_chars);
  double x0 = t.anchor == "middle" ? t.x - w / 2 : t.anchor == "end" ? t.x - w : t.x;
  // Left, top, right, bottom, with y growing downwards. The text's y is its baseline, so the box
  // goes 0.8 of the size above it and 0.3 below.
  std::array<double, 4> b{x0, t.y - 0.8 * t.size, x0 + w, t.y + 0.3 * t.size};
  // A rotated text runs vertically, so its width becomes the height of the box, centred on y
  // whatever the anchor.
  if (t.rotated) b = {t.x - 0.8 * t.size, t.y - w / 2, t.x + 0.3 * t.size, t.y + w / 2};
  return b;
}

bool Overlap(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  // Strict comparisons: boxes that only touch do not overlap.
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

void ExpectNoTextsOverlap(const std::string& svg, double factor) {
  const auto texts = Texts(svg);
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j) {
      EXPECT_FALSE(Overlap(Box(texts[i]), Box(texts[j])))
          << "x" << factor << ": '" << texts[i].content << "' and '" << texts[j].content << "'";
    }
  }
}

// Every number a picture prints beside a value it stands for: the curves'
// ticks and the diagrams' scale bar.
struct Labelled {
  double value;
  std::string label;
};

std::vector<Labelled> Ticks(const std::string& svg) {
  // Lines may stand between the group's start and its label, but the label must be plain text with
  // no element inside.
  static const std::regex tick_re(
      R"re(<g id="tick-y-\d+" data-value="([^"]+)">\n(?:<line[^>]*>\n)*<text[^>]*>([^<]*)</text>)re");
  std::vector<Labelled> out;
  for (std::sregex_iterator m(svg.begin(), svg.end(), tick_re), end; m != end; ++m) {
    out.push_back({std::stod((*m)[1]), (*m)[2]});
  }
  return out;
}

Labelled Bar(const std::string& svg) {
  static const std::regex bar_re(
      R"re(<g id="scale-bar" data-units="([^"]+)"[\s\S]*?>0 … ([^ <]+) )re");
  std::smatch m;
  // The empty label tells the caller that no bar was found; it must be checked before the value is
  // used.
  if (!std::regex_search(svg, m, bar_re)) return {0, ""};
  return {std::stod(m[1]), m[2]};
}

// The worked example's phasors times a factor: the same pictures from
// 1e-4 to 1e6 volts or amperes, beyond what the forms let a circuit reach.
std::vector<report::PhasorRow> Scaled(const std::vector<report::PhasorRow>& rows, double factor) {
  std::vector<report::PhasorRow> out = rows;
  for (auto& r : out) {
    for (report::Phasor* p :
         {&r.EA, &r.EB, &r.EC, &r.UnN, &r.UA, &r.UB, &r.UC, &r.IA, &r.IB, &r.IC, &r.IN}) {
      *p *= factor;
    }
  }
  return out;
}

TEST(ReportPlots, EveryNumberDrawnIsExactAtEveryScale) {
  const auto rows = WorkedExample().rows;
  // The worked example peaks at about 114 V and 30 A.
  for (const double factor :
       {1e-6, 2.2e-5, 1.05e-5, 4e-5, 1.3e-4, 1e-3, 0.0123, 1.0, 77.0, 1e3, 7e3, 8.8e3}) {
    const auto scaled = Scaled(rows, factor);
    for (const auto& svg : {report::VoltageCurves(scaled), report::CurrentCurves(scaled)}) {
      const auto ticks = Ticks(svg);
      ASSERT_GE(ticks.size(), 3u) << factor;
      std::set<std::string> distinct;
      for (const auto& t : ticks) {
        // The tolerance is 1e-12 up to a value of 1 and relative above it: at 20000 it is 2e-8.
        EXPECT_NEAR(std::stod(t.label), t.value, 1e-12 * std::max(1.0, t.value))
            << factor << ": " << t.label;
        distinct.insert(t.label);
      }
      // Labels rounded to the same text would collapse in the set and leave it smaller than the
      // list.
      EXPECT_EQ(distinct.size(), ticks.size()) << factor;
      // The margin: no tick label runs into the rotated axis title.
      ExpectNoTextsOverlap(svg, factor);
    }
    // Rows are numbered from 1 here, hence k - 1 as the index.
    for (const int k : {1, 3, 12}) {
      for (const auto& svg :
           {report::VoltageDiagram(scaled[k - 1]), report::CurrentDiagram(scaled[k - 1])}) {
        const Labelled bar = Bar(svg);
        ASSERT_FALSE(bar.label.empty()) << factor;
        EXPECT_EQ(std::stod(bar.label), bar.value) << factor << ": " << bar.label;
        // Divides by the power of ten below the value: 0.0005 becomes 5. The small addition keeps
        // a logarithm that lands just under a whole number from making 1 into 10.
        const double mantissa =
            bar.value / std::pow(10.0, std::floor(std::log10(bar.value) + 1e-9));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                    std::fabs(mantissa - 5) < 1e-9)
            << bar.value;
        ExpectNoTextsOverlap(svg, factor);
      }
    }
  }
}

TEST(ReportPlots, EveryPictureSaysWhatItShows) {
  const auto rows = WorkedExample().rows;
  for (const auto& [svg, title] : std::vector<std::pair<std::string, std::string>>{
           {report::VoltageDiagram(rows[0]),
            "Топографическая диаграмма напряжений, β = 10⁻¹⁰ (β → 0)"},
           {report::CurrentDiagram(rows[11]), "Векторная диаграмма токов, β = 10"},
           {report::VoltageCurves(rows), "Напряжения фаз нагрузки и смещения нейтрали"},
           {report::CurrentCurves(rows), "Линейные токи и ток нейтрального провода"}}) {
    EXPECT_NE(svg.find("<title>" + title + "</title>"), std::string::npos) << svg.substr(0, 400);
    // Searched without the closing tag, so the description may go on after the circuit.
    const auto desc = svg.find(
        "<desc>Цепь: E = 100 В; линия: R = 1, X = 1 Ом; нейтраль: R = 2, X = 1 Ом; "
        "Z1: R = 10, Xc = 0, XL = 0, Rint = 0 Ом; Z2 отсутствует.");
    EXPECT_NE(desc, std::string::npos) << svg.substr(0, 600);
  }
}

// The diagrams' legend: two entries to a row, each row a line of its own
// and every line inside the frame, the last row too.
TEST(ReportPlots, DiagramLegendStandsInRowsOfTwoInsideItsFrame) {
  static const std::regex frame_re(
      R"re(<g id="legend">\n<rect x="([-\d.]+)" y="([-\d.]+)" width="([\d.]+)" height="([\d.]+)")re");
  static const std::regex entry_re(
      R"re(<g id="legend-[^"]+" data-style="[^"]*">\n<line x1="([-\d.]+)" y1="([-\d.]+)")re");
  const auto rows = WorkedExample().rows;
  // Six entries, three full rows; five, the last row half full.
  for (const auto& [svg, count] : std::vector<std::pair<std::string, size_t>>{
           {report::VoltageDiagram(rows[2]), 6}, {report::CurrentDiagram(rows[2]), 5}}) {
    std::smatch frame;
    ASSERT_TRUE(std::regex_search(svg, frame, frame_re));
    const double fx = std::stod(frame[1]), fy = std::stod(frame[2]);
    const double fw = std::stod(frame[3]), fh = std::stod(frame[4]);
    std::vector<std::pair<double, double>> at;
    for (std::sregex_iterator m(svg.begin(), svg.end(), entry_re), end; m != end; ++m) {
      at.emplace_back(std::stod((*m)[1]), std::stod((*m)[2]));
    }
    // The entries are indexed below, the first two without a check, so the count must hold first.
    ASSERT_EQ(at.size(), count);
    for (size_t i = 0; i < at.size(); ++i) {
      const auto [x, y] = at[i];
      EXPECT_EQ(x, at[i % 2].first) << i << ": not under its column's first entry";
      // i - i % 2 is the left entry of the same row: for entry 5 that is entry 4.
      EXPECT_EQ(y, at[i - i % 2].second) << i << ": not on its row's line";
      if (i >= 2) {
        EXPECT_GT(y - at[i - 2].second, 16) << i << ": its row runs into the one above";
      }
      EXPECT_GT(x, fx);
      EXPECT_LT(x, fx + fw);
      EXPECT_GT(y, fy);
      // y is the height of the entry's sample line, so 6 more units must fit beneath it.
      EXPECT_LT(y + 6, fy + fh) << i << ": below the frame";
    }
    EXPECT_LT(at[0].first + 200, at[1].first) << "the columns stand apart";
  }
}

}  // namespace
