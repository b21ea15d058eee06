#include "report/core/phasor_diagrams.h"

#include <algorithm>
#include <cmath>

#include "report/core/plot_style.h"
#include "report/draw/labels.h"
#include "report/draw/plane.h"
#include "report/draw/scale.h"
#include "report/draw/svg.h"

namespace report {
namespace {

const Style kEmf{"#000", 1.3, "6 3", 0};
const Style kDrop{"#555", 1.2, "7 2 1.5 2 1.5 2", 0};
const Style kSum{"#666", 1.0, "4 2", 0};

// One phasor of a diagram. `style_name` names its legend entry.
struct Arrow {
  std::string id, label, style_name;
  Phasor from, to;
  Style style;
  double head;
};
enum class Mark { None, Dot, Ring };
struct Point {
  std::string name;
  Phasor at;
  Mark mark;
};
struct LegendEntry {
  std::string style_name;
  Style style;
  std::string text;
};
struct DiagramSpec {
  std::string title, desc, unit;
  std::vector<Phasor> extent;
  std::vector<Arrow> arrows;  // drawn in this order, the last on top
  std::vector<Point> points;
  std::vector<LegendEntry> legend;
};

// Shorter than this on the page, a phasor is drawn as a point.
constexpr double kZeroPx = 1.0;

void ScaleBar(Svg& svg, const Scale& sc, double x, double y, const std::string& unit) {
  const double len = sc.bar_units * sc.px_per_unit;
  const Stroke s{"#000", 2, ""};
  svg.begin_group("scale-bar",
                  DataAttr("data-units", sc.bar_units) + " " + DataAttr("data-px", len));
  svg.text(x - 12, y + 4, "масштаб", 11, "end");
  svg.line(x, y, x + len, y, s);
  svg.line(x, y - 5, x, y + 5, s);
  svg.line(x + len, y - 5, x + len, y + 5, s);
  svg.text(x + len / 2, y - 9, "0 … " + ExactDecimal(sc.bar_digit, sc.bar_exponent) + " " + unit,
           12, "middle");
  svg.end_group();
}

void Legend(Svg& svg, const std::vector<LegendEntry>& entries, double left, double top,
            double right) {
  const double column = (right - left) / 2, row = 22;
  const double rows = std::ceil(static_cast<double>(entries.size()) / 2);
  svg.begin_group("legend");
  svg.rect(left, top, right - left, rows * row + 10, "#fff", Stroke{"#666", 0.8, ""});
  for (size_t i = 0; i < entries.size(); ++i) {
    // Two entries to a row: the whole quotient is the row, meant so.
    const size_t row_index = i / 2, column_index = i % 2;
    const double x = left + 12 + column * static_cast<double>(column_index);
    const double y = top + 5 + row / 2 + row * static_cast<double>(row_index);
    svg.begin_group("legend-" + entries[i].style_name,
                    "data-style=\"" + entries[i].style_name + "\"");
    svg.line(x, y, x + 36, y, entries[i].style.stroke());
    svg.label(x + 46, y + 4, entries[i].text, 12);
    svg.end_group();
  }
  svg.end_group();
}

// The page of a diagram, the part of it the phasors are fitted into, and
// the reach of its axes.
constexpr double kDiagramWidth = 760, kDiagramHeight = 790;
constexpr Box kFitArea = {80, 84, 680, 630};
constexpr double kAxesBottom = 652;  // labels end above the legend
constexpr Box kAxesArea = {20, 50, kDiagramWidth - 20, kAxesBottom};

// An arrow's ends on the page.
struct Ends {
  double x1, y1, x2, y2;
  bool is_point() const { return std::hypot(x2 - x1, y2 - y1) < kZeroPx; }
};

Ends OnPage(const Frame& f, const Arrow& a) {
  return {f.x(a.from), f.y(a.from), f.x(a.to), f.y(a.to)};
}

// The phasors in their order, each in a group that tells its ends and its
// value; one too short to see is a dot.
void Phasors(Svg& svg, LabelLayout& layout, const Frame& f, const std::vector<Arrow>& arrows) {
  for (const Arrow& a : arrows) {
    const Ends e = OnPage(f, a);
    const auto [x1, y1, x2, y2] = e;
    const Phasor v = a.to - a.from;
    svg.begin_group(a.id, DataAttr("data-x1", x1) + " " + DataAttr("data-y1", y1) + " " +
                              DataAttr("data-x2", x2) + " " + DataAttr("data-y2", y2) + " " +
                              DataAttr("data-re", v.real()) + " " + DataAttr("data-im", v.imag()) +
                              " data-style=\"" + a.style_name + "\"");
    if (e.is_point()) {
      svg.circle(x1, y1, 3, a.style.colour, Stroke{a.style.colour, 1, ""});
      layout.block({x1 - 3, y1 - 3, x1 + 3, y1 + 3});
    } else {
      svg.arrow(x1, y1, x2, y2, a.style.stroke(), a.head);
      Box head{};
      if (ArrowHeadBox(x1, y1, x2, y2, a.head, head)) layout.block(head);
      layout.line(x1, y1, x2, y2, 30);
    }
    svg.end_group();
  }
}

// The star points and the origin, as dot or ring, each in a group that
// tells its place.
void MarkPoints(Svg& svg, LabelLayout& layout, const Frame& f, const std::vector<Point>& points) {
  // Rings before dots: where the two star points meet, the dot shows in the ring.
  std::vector<Point> marked = points;
  std::stable_sort(marked.begin(), marked.end(), [](const Point& a, const Point& b) {
    return a.mark == Mark::Ring && b.mark != Mark::Ring;
  });
  for (const Point& p : marked) {
    const double x = f.x(p.at), y = f.y(p.at);
    svg.begin_group("point-" + (p.name.empty() ? std::string("origin") : p.name),
                    DataAttr("data-x", x) + " " + DataAttr("data-y", y));
    if (p.mark == Mark::Dot) svg.circle(x, y, 3.5, "#000", Stroke{"#000", 1, ""});
    if (p.mark == Mark::Ring) svg.circle(x, y, 5.5, "#fff", Stroke{"#000", 1.6, ""});
    if (p.mark != Mark::None) layout.block({x - 6.5, y - 6.5, x + 6.5, y + 6.5});
    svg.end_group();
  }
}

// Which way a label may look from a point: along none of the lines that
// meet there.
double FreeDirectionAt(const Frame& f, const std::vector<Arrow>& arrows, double x, double y) {
  std::vector<double> dirs;
  for (const Arrow& a : arrows) {
    const Ends e = OnPage(f, a);
    if (e.is_point()) continue;
    if (std::hypot(e.x1 - x, e.y1 - y) < 0.5) dirs.push_back(std::atan2(e.y1 - e.y2, e.x2 - e.x1));
    if (std::hypot(e.x2 - x, e.y2 - y) < 0.5) dirs.push_back(std::atan2(e.y2 - e.y1, e.x1 - e.x2));
  }
  return FreeDirection(dirs);
}

// Points that fall together share one label, "n, a", and so do phasors
// drawn as points there, "U_A, U_nN ≈ 0": apart, their names would crowd
// the place out.
struct Together {
  double x, y;
  std::vector<std::string> names, owners;
  std::string colour;
  double clear;
};

void Gather(std::vector<Together>& into, double x, double y, const std::string& name,
            const std::string& owner, const std::string& colour, double clear) {
  for (Together& t : into) {
    if (std::hypot(t.x - x, t.y - y) < kZeroPx) {
      t.names.push_back(name);
      t.owners.push_back(owner);
      if (t.colour != colour) t.colour = "#000";
      t.clear = std::max(t.clear, clear);
      return;
    }
  }
  into.push_back({x, y, {name}, {owner}, colour, clear});
}

std::vector<Together> NamedPoints(const Frame& f, const std::vector<Point>& points) {
  std::vector<Together> out;
  for (const Point& p : points) {
    if (!p.name.empty()) {
      Gather(out, f.x(p.at), f.y(p.at), p.name, "point-" + p.name, "#000",
             p.mark == Mark::None ? 3 : 6);
    }
  }
  return out;
}

std::vector<Together> ZeroPhasors(const Frame& f, const std::vector<Arrow>& arrows) {
  std::vector<Together> out;
  for (const Arrow& a : arrows) {
    const Ends e = OnPage(f, a);
    if (!a.label.empty() && e.is_point()) Gather(out, e.x1, e.y1, a.label, a.id, a.style.colour, 6);
  }
  return out;
}

std::string Joined(const std::vector<std::string>& parts, const std::string& gap) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += gap;
    out += part;
  }
  return out;
}

// One label for each place, its names joined, `suffix` after them, around
// the place where no line meets it.
void PlaceTogether(Svg& svg, LabelLayout& layout, const Frame& f, const std::vector<Arrow>& arrows,
                   const std::vector<Together>& places, const std::string& suffix) {
  for (const Together& t : places) {
    PlaceLabel(svg, layout, Joined(t.names, ", ") + suffix, t.colour, Joined(t.owners, " "),
               [&](double w, double h) {
                 return AroundPoint(t.x, t.y, w, h, FreeDirectionAt(f, arrows, t.x, t.y), t.clear);
               });
  }
}

void Labels(Svg& svg, LabelLayout& layout, const Frame& f, const DiagramSpec& d) {
  // A phasor drawn as a point is tied to its place as closely as a point's
  // name, so both come before the labels that may slide along their arrows.
  PlaceTogether(svg, layout, f, d.arrows, NamedPoints(f, d.points), "");
  PlaceTogether(svg, layout, f, d.arrows, ZeroPhasors(f, d.arrows), " ≈ 0");
  for (const Arrow& a : d.arrows) {
    const Ends e = OnPage(f, a);
    if (a.label.empty() || e.is_point()) continue;
    PlaceLabel(svg, layout, a.label, a.style.colour, a.id,
               [&](double w, double h) { return BesideArrow(e.x1, e.y1, e.x2, e.y2, w, h); });
  }
}

std::string Diagram(const DiagramSpec& d) {
  constexpr double W = kDiagramWidth;
  Svg svg(W, kDiagramHeight);
  svg.describe(d.title, d.desc);
  Scale sc{};
  const Frame f = Fit(d.extent, kFitArea, sc);
  LabelLayout layout({8, 46, W - 8, kAxesBottom});
  svg.text(W / 2, 32, d.title, 17, "middle", "font-weight=\"bold\"");
  Axes(svg, layout, f, sc, kAxesArea);
  Phasors(svg, layout, f, d.arrows);
  MarkPoints(svg, layout, f, d.points);
  Labels(svg, layout, f, d);
  ScaleBar(svg, sc, 96, 676, d.unit);
  Legend(svg, d.legend, 12, 696, W - 12);
  return svg.str();
}

std::string BetaTitle(double beta) { return beta < 1e-6 ? "10⁻¹⁰ (β → 0)" : BetaName(beta); }

}  // namespace

std::string VoltageDiagram(const PhasorRow& r) {
  const Phasor N = 0, n = r.UnN;
  const Phasor E[3] = {r.EA, r.EB, r.EC};
  const Phasor load[3] = {n + r.UA, n + r.UB, n + r.UC};  // the load terminals a, b, c
  DiagramSpec d;
  d.title = "Топографическая диаграмма напряжений, β = " + BetaTitle(r.beta);
  d.desc = Described(r.circuit) + "Коэффициент загрузки фазы A β = " + BetaTitle(r.beta) +
           ". Точки: N — нейтраль источника, n — нейтраль нагрузки, A, B, C — зажимы источника, "
           "a, b, c — зажимы нагрузки; ЭДС от N к A, B, C, смещение нейтрали UnN от N к n, "
           "напряжения нагрузки от n к a, b, c, падения напряжения в линии от a, b, c к A, B, C.";
  d.unit = "В";
  d.extent = {N, E[0], E[1], E[2], n, load[0], load[1], load[2]};
  const std::string phase[3] = {"A", "B", "C"}, terminal[3] = {"a", "b", "c"};
  // The thin lines first, so that the phasors are drawn over them.
  for (int i = 0; i < 3; ++i)
    d.arrows.push_back({"drop-" + phase[i], "", "drop", load[i], E[i], kDrop, 7});
  for (int i = 0; i < 3; ++i)
    d.arrows.push_back({"E_" + phase[i], "E_" + phase[i], "E", N, E[i], kEmf, 11});
  d.arrows.push_back({"U_nN", "U_nN", "U_nN", N, n, kPhase[3], 11});
  for (int i = 0; i < 3; ++i) {
    d.arrows.push_back(
        {"U_" + phase[i], "U_" + phase[i], "U_" + phase[i], n, load[i], kPhase[i], 11});
  }
  d.points = {{"N", N, Mark::Dot}, {"n", n, Mark::Ring}};
  for (int i = 0; i < 3; ++i) d.points.push_back({phase[i], E[i], Mark::None});
  for (int i = 0; i < 3; ++i) d.points.push_back({terminal[i], load[i], Mark::None});
  d.legend = {{"E", kEmf, "E_A, E_B, E_C — ЭДС источника"},
              {"drop", kDrop, "U_Aa, U_Bb, U_Cc — падение в линии"},
              {"U_A", kPhase[0], "U_A — нагрузка фазы A"},
              {"U_B", kPhase[1], "U_B — нагрузка фазы B"},
              {"U_C", kPhase[2], "U_C — нагрузка фазы C"},
              {"U_nN", kPhase[3], "U_nN — смещение нейтрали"}};
  return Diagram(d);
}

std::string CurrentDiagram(const PhasorRow& r) {
  const Phasor O = 0;
  DiagramSpec d;
  d.title = "Векторная диаграмма токов, β = " + BetaTitle(r.beta);
  d.desc = Described(r.circuit) + "Коэффициент загрузки фазы A β = " + BetaTitle(r.beta) +
           ". Линейные токи IA, IB, IC и ток нейтрального провода IN из начала координат; "
           "IN построен и как сумма IA + IB + IC.";
  d.unit = "А";
  d.extent = {O, r.IA, r.IB, r.IC, r.IN, r.IA + r.IB};
  // IN = IA + IB + IC, built tip to tail in thin lines under the phasors.
  d.arrows.push_back({"sum-B", "", "sum", r.IA, r.IA + r.IB, kSum, 7});
  d.arrows.push_back({"sum-C", "", "sum", r.IA + r.IB, r.IN, kSum, 7});
  const Phasor i[3] = {r.IA, r.IB, r.IC};
  const std::string names[3] = {"I_A", "I_B", "I_C"};
  for (int k = 0; k < 3; ++k)
    d.arrows.push_back({names[k], names[k], names[k], O, i[k], kPhase[k], 11});
  d.arrows.push_back({"I_N", "I_N", "I_N", O, r.IN, kPhase[3], 11});
  d.points = {{"", O, Mark::Dot}};
  d.legend = {{"I_A", kPhase[0], "I_A — линейный ток фазы A"},
              {"I_B", kPhase[1], "I_B — линейный ток фазы B"},
              {"I_C", kPhase[2], "I_C — линейный ток фазы C"},
              {"I_N", kPhase[3], "I_N — ток нейтрального провода"},
              {"sum", kSum, "построение I_N = I_A + I_B + I_C"}};
  return Diagram(d);
}

}  // namespace report
