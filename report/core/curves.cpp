/*
 * Draws the load-factor plots as SVG text: four magnitude curves on one page layout, for voltages
 * or for currents. Each public function turns the complex phasors of the rows into four series of
 * absolute values and hands them, with the rows, to one shared routine. That routine first takes
 * the vertical scale from the largest value, then the left margin from the width of the tick
 * labels, and only then draws grid, axes, curves and legend. The position of a series picks its
 * colour and marker, so the order of the series shows in the picture.
 */
#include "report/core/curves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "report/core/plot_style.h"
#include "report/draw/scale.h"
#include "report/draw/svg.h"

namespace report {
namespace {

// Squares and diamonds are filled white and hide the line beneath them, while triangles and
// circles are solid. An unknown kind falls through to the circle.
void Marker(Svg& svg, char kind, double x, double y, const std::string& colour) {
  const Stroke s{colour, 1.2, ""};
  switch (kind) {
    case 's':
      svg.rect(x - 3.5, y - 3.5, 7, 7, "#fff", s);
      break;
    case 't':
      svg.polygon({{x, y - 4.5}, {x - 4.2, y + 3}, {x + 4.2, y + 3}}, colour, s);
      break;
    case 'd':
      svg.polygon({{x, y - 4.5}, {x - 4.5, y}, {x, y + 4.5}, {x + 4.5, y}}, "#fff", s);
      break;
    default:
      svg.circle(x, y, 3.5, colour, s);
  }
}

struct Series {
  std::string name;
  // Runs parallel to the rows: values[k] belongs to rows[k], and Curves indexes it without
  // checking the length.
  std::vector<double> values;
};

std::string Curves(const std::vector<PhasorRow>& rows, const std::string& title,
                   const std::string& desc, const std::string& axis_title,
                   const std::vector<Series>& series) {
  const double W = 990, H = 540, right = 790, top = 60, bottom = 470;
  Svg svg(W, H);
  svg.describe(title, desc);
  double ymax = 0;
  for (const auto& s : series)
    for (const double v : s.values) ymax = std::max(ymax, v);
  // The scale leaves 5% of headroom and aims at six intervals: a maximum of 220 asks for a step of
  // at least 38.5. With a step of 50 that makes ceil(231 / 50) = 5 intervals and ytop = 250. Empty
  // or all-zero data takes the default step and the minimum of one interval, because Y divides by
  // ytop.
  const Step step = ymax > 0 ? StepAtLeast(ymax * 1.05 / 6) : Step{};
  const int64_t intervals =
      std::max<int64_t>(1, static_cast<int64_t>(std::ceil(ymax * 1.05 / step.value())));
  const double ytop = static_cast<double>(intervals) * step.value();
  // The axis title stands rotated at x = 24 and reaches 0.3 of its size to
  // the right; the tick labels come after it with a gap.
  constexpr double title_x = 24, tick_size = 12;
  double widest = 0;
  for (int64_t i = 0; i <= intervals; ++i)
    widest = std::max(widest, TextWidth(step.text(i), tick_size, false));
  // The fixed parts add up to 45.2, so the margin stays at 80 until a tick label is wider than
  // 34.8.
  const double left = std::max(80.0, title_x + 0.3 * 14 + 8 + widest + 9);
  const double xmax = 10;
  auto X = [&](double beta) { return left + (right - left) * std::min(beta, xmax) / xmax; };
  // SVG y grows downwards, so 0 maps to bottom (470) and ytop to top (60).
  auto Y = [&](double v) { return bottom - (bottom - top) * v / ytop; };

  svg.text((left + right) / 2, 30, title, 17, "middle", "font-weight=\"bold\"");
  const Stroke grid{"#c8c8c8", 0.7, "3 3"}, axis{"#000", 1.2, ""};
  for (int64_t i = 0; i <= intervals; ++i) {
    const double v = static_cast<double>(i) * step.value();
    svg.begin_group("tick-y-" + std::to_string(i), DataAttr("data-value", v));
    svg.line(left, Y(v), right, Y(v), grid);
    svg.line(left - 5, Y(v), left, Y(v), axis);
    svg.text(left - 9, Y(v) + 4, step.text(i), tick_size, "end");
    svg.end_group();
  }
  for (int b = 0; b <= 10; ++b) {
    svg.line(X(b), top, X(b), bottom, grid);
    svg.line(X(b), bottom, X(b), bottom + 5, axis);
    svg.text(X(b), bottom + 20, b == 0 ? "β→0" : std::to_string(b), 12, "middle");
  }
  svg.line(left, bottom, right, bottom, axis);
  svg.line(left, bottom, left, top, axis);
  svg.text((left + right) / 2, bottom + 48, "β — коэффициент загрузки фазы A", 14, "middle");
  svg.label(title_x, (top + bottom) / 2, axis_title, 14, "middle",
            "transform=\"rotate(-90 " + Num(title_x) + " " + Num((top + bottom) / 2) + ")\"");

  for (size_t i = 0; i < series.size(); ++i) {
    // The legend takes its style by the same index, which keeps a curve and its entry alike; a
    // fifth series would repeat the first style.
    const Style& st = kPhase[i % 4];
    std::vector<std::pair<double, double>> pts;
    for (size_t k = 0; k < rows.size(); ++k)
      pts.emplace_back(X(rows[k].beta), Y(series[i].values[k]));
    svg.begin_group("curve-" + series[i].name, "data-style=\"" + series[i].name + "\"");
    svg.polyline(pts, st.stroke());
    for (const auto& [x, y] : pts) Marker(svg, st.marker, x, y, st.colour);
    svg.end_group();
  }
  // The legend beside the plot, where no curve can run under it.
  const double lx = right + 30, ly = top + 12;
  svg.begin_group("legend");
  svg.rect(lx - 10, ly - 14, 155, 24.0 * static_cast<double>(series.size()) + 10, "#fff",
           Stroke{"#666", 0.8, ""});
  for (size_t i = 0; i < series.size(); ++i) {
    const Style& st = kPhase[i % 4];
    const double y = ly + 24.0 * static_cast<double>(i);
    svg.begin_group("legend-" + series[i].name, "data-style=\"" + series[i].name + "\"");
    svg.line(lx, y, lx + 44, y, st.stroke());
    Marker(svg, st.marker, lx + 22, y, st.colour);
    svg.label(lx + 54, y + 5, series[i].name, 14);
    svg.end_group();
  }
  svg.end_group();
  return svg.str();
}

}  // namespace

std::string VoltageCurves(const std::vector<PhasorRow>& rows) {
  // In this order A, B, C and the neutral get the same kPhase styles as in the vector diagrams.
  std::vector<Series> s = {{"U_A", {}}, {"U_B", {}}, {"U_C", {}}, {"U_nN", {}}};
  for (const auto& r : rows) {
    s[0].values.push_back(std::abs(r.UA));
    s[1].values.push_back(std::abs(r.UB));
    s[2].values.push_back(std::abs(r.UC));
    s[3].values.push_back(std::abs(r.UnN));
  }
  const std::string circuit = rows.empty() ? "" : rows.front().circuit;
  return Curves(
      rows, "Напряжения фаз нагрузки и смещения нейтрали",
      Described(circuit) +
          "Действующие значения напряжений нагрузки UA, UB, UC и смещения нейтрали UnN, В, "
          "при двенадцати значениях коэффициента загрузки фазы A β от 10⁻¹⁰ до 10.",
      "U, В", s);
}

std::string CurrentCurves(const std::vector<PhasorRow>& rows) {
  std::vector<Series> s = {{"I_A", {}}, {"I_B", {}}, {"I_C", {}}, {"I_N", {}}};
  for (const auto& r : rows) {
    s[0].values.push_back(std::abs(r.IA));
    s[1].values.push_back(std::abs(r.IB));
    s[2].values.push_back(std::abs(r.IC));
    s[3].values.push_back(std::abs(r.IN));
  }
  const std::string circuit = rows.empty() ? "" : rows.front().circuit;
  // The description states the count and range of β in fixed words, so it fits only the full set
  // of rows.
  return Curves(
      rows, "Линейные токи и ток нейтрального провода",
      Described(circuit) +
          "Действующие значения линейных токов IA, IB, IC и тока нейтрального провода IN, А, "
          "при двенадцати значениях коэффициента загрузки фазы A β от 10⁻¹⁰ до 10.",
      "I, А", s);
}

}  // namespace report
