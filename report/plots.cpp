/*
 * Turns rows of phasors into finished SVG pictures of two kinds. For the curves, VoltageCurves and
 * CurrentCurves collect magnitudes row by row and hand them to Curves, which picks the axis range,
 * draws the grid and then the series. For the vector diagrams, Fit comes first: it sets both the
 * Frame that places phasors on the page and the Scale that Axes and ScaleBar use, so ticks, bar
 * and arrows agree. Each picture has its own Svg, and the constant style table is what they share.
 */
#include "report/plots.h"

#include <algorithm>
#include <cmath>

#include "report/svg.h"

namespace report {
namespace {

// Phase colours after the usual marking (A yellow, B green, C red), dark
// enough to print; each also has its own line style and marker so that a
// black-and-white print reads as well.
struct SeriesStyle {
  std::string colour;
  std::string dash;
  char marker;  // o circle, s square, t triangle, d diamond
};
// The index carries meaning: 0 to 2 are phases A, B and C, and 3 is UnN or IN. Curves and diagrams
// both index this table, so a quantity looks the same in each picture.
const SeriesStyle kStyles[4] = {
    {"#b08800", "", 'o'}, {"#1a7f1a", "9 4", 's'}, {"#c0171f", "2 3", 't'}, {"#1f4fbf", "10 3 2 3", 'd'}};

void Marker(Svg& svg, char kind, double x, double y, const std::string& colour) {
  const Stroke s{colour, 1.2, ""};
  // Squares and diamonds are filled white and hide the curve beneath them, while triangles and
  // circles are solid. The default branch draws 'o'.
  switch (kind) {
    case 's': svg.rect(x - 3.5, y - 3.5, 7, 7, "#fff", s); break;
    case 't': svg.polygon({{x, y - 4.5}, {x - 4.2, y + 3}, {x + 4.2, y + 3}}, colour, s); break;
    case 'd': svg.polygon({{x, y - 4.5}, {x - 4.5, y}, {x, y + 4.5}, {x + 4.5, y}}, "#fff", s); break;
    default: svg.circle(x, y, 3.5, colour, s);
  }
}

// A round step for about `ticks` intervals up to `top`.
double NiceStep(double top, int ticks) {
  // Written as a negation so that NaN is caught along with zero and negative values, before the
  // logarithm.
  if (!(top > 0)) return 1;
  const double raw = top / ticks;
  // p is the power of ten at or below the raw step, and the loop takes the first round multiple
  // that reaches it. With top 231 and 6 ticks, raw is 38.5 and p is 10; 10, 20 and 25 fall short,
  // so the step is 50.
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (m * p >= raw) return m * p;
  }
  return 10 * p;
}


// The values run parallel to the rows given to Curves, one for each row in the same order. The
// name serves as both the legend label, where an underscore starts a subscript, and part of the
// group id.
struct Series {
  std::string name;
  std::vector<double> values;
};

std::string Curves(const std::vector<PhasorRow>& rows, const std::string& title,
                   const std::string& unit_label, const std::vector<Series>& series) {
  const double W = 990, H = 540, left = 80, right = 790, top = 60, bottom = 470;
  Svg svg(W, H);
  double ymax = 0;
  for (const auto& s : series)
    for (double v : s.values) ymax = std::max(ymax, v);
  // The 5% headroom keeps the highest point off the frame. A maximum of 220 becomes 231, the step
  // 50 and the top of the axis 250, a whole number of steps.
  const double step = NiceStep(ymax * 1.05, 6);
  // With all values zero the rounded-up maximum is 0; taking at least one step keeps Y from
  // dividing by zero.
  const double ytop = std::max(step, std::ceil(ymax * 1.05 / step) * step);
  const double xmax = 10;
  // Load factors above 10 are pinned to the right edge instead of running into the legend. A beta
  // of 5 falls halfway, at x = 435.
  auto X = [&](double beta) { return left + (right - left) * std::min(beta, xmax) / xmax; };
  auto Y = [&](double v) { return bottom - (bottom - top) * v / ytop; };

  svg.text((left + right) / 2, 30, title, 17, "middle", "font-weight=\"bold\"");
  // Grid and ticks.
  const Stroke grid{"#c8c8c8", 0.7, "3 3"}, axis{"#000", 1.2, ""};
  // The half step of slack makes sure the top grid line is drawn even when repeated addition lands
  // slightly above ytop.
  for (double v = 0; v <= ytop + step / 2; v += step) {
    svg.line(left, Y(v), right, Y(v), grid);
    svg.line(left - 5, Y(v), left, Y(v), axis);
    svg.text(left - 9, Y(v) + 4, Num(v), 12, "end");
  }
  for (int b = 0; b <= 10; ++b) {
    svg.line(X(b), top, X(b), bottom, grid);
    svg.line(X(b), bottom, X(b), bottom + 5, axis);
    // The first tick is labelled as a limit, not as a plain zero.
    svg.text(X(b), bottom + 20, b == 0 ? "β→0" : std::to_string(b), 12, "middle");
  }
  svg.line(left, bottom, right, bottom, axis);
  svg.line(left, bottom, left, top, axis);
  svg.text((left + right) / 2, bottom + 48, "β — коэффициент загрузки фазы A", 14, "middle");
  svg.label(24, (top + bottom) / 2, unit_label, 14, "middle",
            "transform=\"rotate(-90 24 " + Num((top + bottom) / 2) + ")\"");

  for (size_t i = 0; i < series.size(); ++i) {
    const SeriesStyle& st = kStyles[i % 4];
    std::vector<std::pair<double, double>> pts;
    // Indexes the values by row, so a series shorter than rows would be read past its end.
    for (size_t k = 0; k < rows.size(); ++k) pts.emplace_back(X(rows[k].beta), Y(series[i].values[k]));
    svg.begin_group("curve-" + series[i].name);
    svg.polyline(pts, Stroke{st.colour, 2, st.dash});
    // Markers follow the line so that they lie on top of it.
    for (const auto& [x, y] : pts) Marker(svg, st.marker, x, y, st.colour);
    svg.end_group();
  }
  // Legend beside the plot, where no curve can run under it.
  const double lx = right + 30, ly = top + 12;
  // The box grows by 24 units a series, the same pitch as the entries below: four series make it
  // 106 high.
  svg.rect(lx - 10, ly - 14, 155, 24.0 * series.size() + 10, "#fff", Stroke{"#666", 0.8, ""});
  for (size_t i = 0; i < series.size(); ++i) {
    // The style is chosen by the same index as for the curve, which is what ties a legend entry to
    // its line.
    const SeriesStyle& st = kStyles[i % 4];
    const double y = ly + 24.0 * i;
    svg.line(lx, y, lx + 44, y, Stroke{st.colour, 2, st.dash});
    Marker(svg, st.marker, lx + 22, y, st.colour);
    svg.label(lx + 54, y + 5, series[i].name, 14);
  }
  return svg.str();
}

// Maps volts or amperes onto the page: +1 to the right, +j up.
struct Frame {
  // The page position of the zero phasor, and the pixels per unit. One k serves both directions,
  // so angles and length ratios are true on paper.
  double ox, oy, k;
  double x(Phasor p) const { return ox + k * p.real(); }
  // SVG's y grows downwards, hence the minus for the imaginary part.
  double y(Phasor p) const { return oy - k * p.imag(); }
};

void PhasorArrow(Svg& svg, const Frame& f, const std::string& id, Phasor from, Phasor to,
                 const Stroke& s, const std::string& label, double head = 11) {
  const double x1 = f.x(from), y1 = f.y(from), x2 = f.x(to), y2 = f.y(to);
  // The group records the exact ends of the phasor, since the drawn shaft stops short at the base
  // of the head.
  svg.begin_group(id, "data-x1=\"" + Num(x1) + "\" data-y1=\"" + Num(y1) + "\" data-x2=\"" + Num(x2) +
                          "\" data-y2=\"" + Num(y2) + "\"");
  svg.arrow(x1, y1, x2, y2, s, head);
  if (!label.empty()) {
    // The label sits beside the middle of the arrow, off its left side.
    const double dx = x2 - x1, dy = y2 - y1, len = std::max(1.0, std::hypot(dx, dy));
    // The offset is 14 pixels at right angles to the arrow. As len is at least 1, an arrow without
    // length puts its label at its own point instead of dividing by zero.
    const double mx = (x1 + x2) / 2 - dy / len * 14, my = (y1 + y2) / 2 + dx / len * 14;
    svg.label(mx, my + 5, label, 14, "middle", "fill=\"" + s.colour + "\"");
  }
  svg.end_group();
}

void ScaleBar(Svg& svg, const Scale& sc, double x, double y, const std::string& unit) {
  // The bar is drawn with the same pixels per unit as the arrows, so lengths can be measured
  // against it: 50 units at 2 pixels each make 100 pixels.
  const double len = sc.bar_units * sc.px_per_unit;
  const Stroke s{"#000", 2, ""};
  svg.begin_group("scale-bar", "data-units=\"" + Num(sc.bar_units) + "\" data-px=\"" + Num(len) + "\"");
  svg.line(x, y, x + len, y, s);
  svg.line(x, y - 5, x, y + 5, s);
  svg.line(x + len, y - 5, x + len, y + 5, s);
  svg.text(x + len / 2, y - 9, "0 … " + Num(sc.bar_units) + " " + unit, 12, "middle");
  svg.text(x, y + 20, "масштаб", 11, "start");
  svg.end_group();
}

// Axes through O with ticks every scale-bar length.
void Axes(Svg& svg, const Frame& f, const Scale& sc, double left, double top, double right,
          double bottom) {
  const Stroke axis{"#888", 0.9, ""};
  svg.line(left, f.oy, right, f.oy, axis);
  svg.line(f.ox, top, f.ox, bottom, axis);
  svg.text(right - 4, f.oy - 6, "+1", 12, "end", "fill=\"#666\"");
  svg.text(f.ox + 6, top + 12, "+j", 12, "start", "fill=\"#666\"");
  const double step = sc.bar_units * sc.px_per_unit;
  // Ticks closer than 4 pixels would merge into a smear, and a step of zero would keep the loops
  // below from ending.
  if (step < 4) return;
  // Ticks are counted outwards from O in all four directions, so they mark whole multiples of the
  // bar length and not distances from the frame.
  for (double x = f.ox + step; x < right; x += step) svg.line(x, f.oy - 3, x, f.oy + 3, axis);
  for (double x = f.ox - step; x > left; x -= step) svg.line(x, f.oy - 3, x, f.oy + 3, axis);
  for (double y = f.oy + step; y < bottom; y += step) svg.line(f.ox - 3, y, f.ox + 3, y, axis);
  for (double y = f.oy - step; y > top; y -= step) svg.line(f.ox - 3, y, f.ox + 3, y, axis);
}

// Fits the points into the drawing area with O placed to suit them.
Frame Fit(const std::vector<Phasor>& points, double left, double top, double right, double bottom,
          Scale& scale) {
  // Starting from zero keeps O inside the fitted area even when every point lies to one side of
  // it.
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  for (const Phasor& p : points) {
    minx = std::min(minx, p.real());
    maxx = std::max(maxx, p.real());
    miny = std::min(miny, p.imag());
    maxy = std::max(maxy, p.imag());
  }
  // The larger extent goes against the smaller side of the area, so the drawing fits both ways at
  // one scale. The tiny floor stands in when all points are at zero.
  const double span = std::max({maxx - minx, maxy - miny, 1e-12});
  const double room = std::min(right - left, bottom - top);
  scale = DiagramScale(span, room);
  const double k = scale.px_per_unit;
  // Puts the middle of the points' extent at the middle of the area. In an area of x 70 to 690 and
  // 580 high, real parts from -100 to 300, with no larger vertical extent, give k = 1.45 and O at
  // 380 - 145 = 235; the ends fall at 90 and 670. The vertical term has the opposite sign because
  // y is flipped.
  const double cx = (left + right) / 2 - k * (minx + maxx) / 2;
  const double cy = (top + bottom) / 2 + k * (miny + maxy) / 2;
  return {cx, cy, k};
}

std::string Title(const std::string& what, double beta) {
  return what + ", β = " + (beta < 1e-6 ? std::string("0 (β→0)") : BetaName(beta));
}

}  // namespace

std::string BetaName(double beta) {
  // The same threshold as in Title, so names and titles agree on which row is the zero one. Other
  // factors keep up to three decimals.
  if (beta < 1e-6) return "0";
  return Num(beta);
}

Scale DiagramScale(double largest, double room_px) {
  const double k = room_px / std::max(largest, 1e-12);
  // The bar: a round length near a fifth of the largest extent.
  const double target = largest / 5;
  const double p = std::pow(10.0, std::floor(std::log10(std::max(target, 1e-12))));
  double bar = p;
  // Keeps the largest round length up to one and a half times the target. For an extent of 400 the
  // target is 80 and the limit 120, so of 10, 20, 50 and 100 the bar is 100. For 150 the target is
  // 30, the limit 45 and the bar 20.
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * p <= target * 1.5) bar = m * p;
  }
  return {k, bar};
}

std::string VoltageCurves(const std::vector<PhasorRow>& rows) {
  // The order sets the styles through kStyles: the phases first, the neutral displacement fourth.
  std::vector<Series> s = {{"U_A", {}}, {"U_B", {}}, {"U_C", {}}, {"U_nN", {}}};
  for (const auto& r : rows) {
    s[0].values.push_back(std::abs(r.UA));
    s[1].values.push_back(std::abs(r.UB));
    s[2].values.push_back(std::abs(r.UC));
    s[3].values.push_back(std::abs(r.UnN));
  }
  return Curves(rows, "Напряжения фаз нагрузки и смещения нейтрали", "U, В", s);
}

std::string CurrentCurves(const std::vector<PhasorRow>& rows) {
  // I_N stands fourth, so it takes the style that I_N also has in the vector diagram.
  std::vector<Series> s = {{"I_A", {}}, {"I_B", {}}, {"I_C", {}}, {"I_N", {}}};
  for (const auto& r : rows) {
    s[0].values.push_back(std::abs(r.IA));
    s[1].values.push_back(std::abs(r.IB));
    s[2].values.push_back(std::abs(r.IC));
    s[3].values.push_back(std::abs(r.IN));
  }
  return Curves(rows, "Линейные токи и ток нейтрального провода", "I, А", s);
}

std::string VoltageDiagram(const PhasorRow& r) {
  const double W = 760, H = 760, left = 70, top = 80, right = 690, bottom = 660;
  Svg svg(W, H);
  const Phasor O = 0, N = r.UnN;
  Scale sc{};
  // Includes the tip of every arrow drawn below, with the load voltages shifted to start at N, so
  // no phasor leaves the area. This call also fills sc, which Axes and ScaleBar need.
  const Frame f = Fit({O, r.EA, r.EB, r.EC, N, N + r.UA, N + r.UB, N + r.UC}, left, top, right, bottom, sc);
  svg.text(W / 2, 32, Title("Топографическая диаграмма напряжений", r.beta), 17, "middle",
           "font-weight=\"bold\"");
  // The axes reach past the fitted area towards the picture's edges, and come first so that the
  // phasors lie over them.
  Axes(svg, f, sc, 20, 50, W - 20, H - 60);
  const Stroke e{"#000", 1.6, "7 4"};
  PhasorArrow(svg, f, "E_A", O, r.EA, e, "E_A");
  PhasorArrow(svg, f, "E_B", O, r.EB, e, "E_B");
  PhasorArrow(svg, f, "E_C", O, r.EC, e, "E_C");
  // When the neutral is not displaced this phasor has no length, and Svg::arrow draws a dot for
  // it.
  PhasorArrow(svg, f, "U_nN", O, N, Stroke{kStyles[3].colour, 2.2, kStyles[3].dash}, "U_nN");
  const Phasor u[3] = {r.UA, r.UB, r.UC};
  const Phasor ends[3] = {r.EA, r.EB, r.EC};
  const char* names[3] = {"U_A", "U_B", "U_C"};
  for (int i = 0; i < 3; ++i) {
    PhasorArrow(svg, f, names[i], N, N + u[i], Stroke{kStyles[i].colour, 2.4, kStyles[i].dash}, names[i]);
    // The drop on the line wire closes the phase up to its EMF.
    PhasorArrow(svg, f, std::string("drop-") + "ABC"[i], N + u[i], ends[i], Stroke{"#555", 1.1, "2 2"}, "", 7);
  }
  // The star points are drawn after the arrows so that the tails meeting there do not cover them.
  svg.circle(f.x(O), f.y(O), 3.5, "#000", Stroke{"#000", 1, ""});
  svg.text(f.x(O) - 8, f.y(O) + 18, "O", 14, "end");
  svg.circle(f.x(N), f.y(N), 4, "#fff", Stroke{"#000", 1.6, ""});
  svg.text(f.x(N) + 8, f.y(N) + 18, "N′", 14);
  ScaleBar(svg, sc, 40, H - 30, "В");
  svg.text(W - 30, H - 30, "штриховые: ЭДС источника; точечные: падение в линии", 11, "end", "fill=\"#444\"");
  return svg.str();
}

std::string CurrentDiagram(const PhasorRow& r) {
  const double W = 760, H = 760, left = 70, top = 80, right = 690, bottom = 660;
  Svg svg(W, H);
  const Phasor O = 0;
  Scale sc{};
  // IA + IB is not drawn from O, but the tip-to-tail construction turns there and it can lie
  // farther out than the separate currents.
  const Frame f = Fit({O, r.IA, r.IB, r.IC, r.IN, r.IA + r.IB}, left, top, right, bottom, sc);
  svg.text(W / 2, 32, Title("Векторная диаграмма токов", r.beta), 17, "middle", "font-weight=\"bold\"");
  Axes(svg, f, sc, 20, 50, W - 20, H - 60);
  const Phasor i[3] = {r.IA, r.IB, r.IC};
  const char* names[3] = {"I_A", "I_B", "I_C"};
  for (int k = 0; k < 3; ++k) {
    PhasorArrow(svg, f, names[k], O, i[k], Stroke{kStyles[k].colour, 2.4, kStyles[k].dash}, names[k]);
  }
  // IN = IA + IB + IC, built tip to tail in thin lines, then drawn from O.
  PhasorArrow(svg, f, "sum-B", r.IA, r.IA + r.IB, Stroke{"#777", 1, "3 3"}, "", 7);
  // Ends at the row's own IN and not at a computed sum, so this line equals IC only when the row's
  // currents add up.
  PhasorArrow(svg, f, "sum-C", r.IA + r.IB, r.IN, Stroke{"#777", 1, "3 3"}, "", 7);
  PhasorArrow(svg, f, "I_N", O, r.IN, Stroke{kStyles[3].colour, 2.6, kStyles[3].dash}, "I_N");
  svg.circle(f.x(O), f.y(O), 3.5, "#000", Stroke{"#000", 1, ""});
  svg.text(f.x(O) - 8, f.y(O) + 18, "O", 14, "end");
  ScaleBar(svg, sc, 40, H - 30, "А");
  // Uses label() and not text(), so that the currents' names get their subscripts.
  svg.label(W - 30, H - 30, "тонкие: построение I_N = I_A + I_B + I_C", 11, "end", "fill=\"#444\"");
  return svg.str();
}

}  // namespace report
