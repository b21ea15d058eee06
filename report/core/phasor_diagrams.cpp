#include "report/core/phasor_diagrams.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "report/core/tables.h"
#include "report/draw/svg.h"

namespace report {
namespace {

struct Style {
  std::string colour;
  double width;
  std::string dash;
  char marker;  // on the curves: o circle, s square, t triangle, d diamond
  Stroke stroke() const { return {colour, width, dash}; }
};

// Phase colours after the usual marking (A yellow, B green, C red, the
// neutral blue), each dark enough to be read as text on white (a contrast
// of at least 4.5:1); a dash pattern and a width of its own keeps every
// kind of line apart in a black-and-white print too.
const Style kPhase[4] = {{"#8a6d00", 2.6, "", 'o'},
                         {"#1a7f1a", 2.4, "12 5", 's'},
                         {"#c0171f", 2.6, "2 4", 't'},
                         {"#1f4fbf", 2.4, "12 4 2 4", 'd'}};
const Style kEmf{"#000", 1.3, "6 3", 0};
const Style kDrop{"#555", 1.2, "7 2 1.5 2 1.5 2", 0};
const Style kSum{"#666", 1.0, "4 2", 0};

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

// A round length of the 1-2-5 series, digit x 10^exponent.
struct Step {
  int digit = 1;
  int exponent = 0;
  double value() const {
    return exponent >= 0 ? digit * std::pow(10.0, exponent) : digit / std::pow(10.0, -exponent);
  }
  std::string text(int64_t times = 1) const { return ExactDecimal(times * digit, exponent); }
};

// The 1-2-5 steps from a tenth of x's decade to ten times it, smallest first.
std::vector<Step> StepsAround(double x) {
  const int e = static_cast<int>(std::floor(std::log10(std::max(x, 1e-30))));
  std::vector<Step> out;
  for (int k = e - 1; k <= e + 1; ++k) {
    for (const int d : {1, 2, 5}) out.push_back({d, k});
  }
  return out;
}

Step StepAtLeast(double x) {
  for (const Step& s : StepsAround(x)) {
    if (s.value() >= x) return s;
  }
  return StepsAround(x).back();
}

Step StepAtMost(double x) {
  const auto steps = StepsAround(x);
  Step best = steps.front();
  for (const Step& s : steps) {
    if (s.value() <= x) best = s;
  }
  return best;
}

// Exact, for data-* attributes, which tests compare with what a label
// says; -0 is written 0, as a label shows it.
std::string Attr(const std::string& name, double v) {
  return name + "=\"" + DoubleText(v == 0 ? 0.0 : v) + "\"";
}

Box Centred(double cx, double cy, double w, double h) {
  return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

// Labels are placed one at a time, each at the cheapest of its candidate
// places: clear of the labels, arrow heads and markers already there, and
// crossing as few lines as it can.
class LabelLayout {
 public:
  explicit LabelLayout(const Box& room) : room_(room) {}
  void block(const Box& b) { blocks_.push_back(b); }
  void line(double x1, double y1, double x2, double y2, double cost) {
    lines_.push_back({x1, y1, x2, y2, cost});
  }
  Box place(const std::vector<Box>& candidates) {
    Box best = candidates.front();
    double best_cost = 1e300;
    for (size_t i = 0; i < candidates.size(); ++i) {
      const double c = cost(candidates[i]) + 0.1 * static_cast<double>(i);
      if (c < best_cost) {
        best_cost = c;
        best = candidates[i];
      }
    }
    // Crowded all round: the free place nearest the first choice, ring by
    // ring, rather than a label over another.
    const double w = best.x1 - best.x0, h = best.y1 - best.y0;
    const double cx = (candidates.front().x0 + candidates.front().x1) / 2;
    const double cy = (candidates.front().y0 + candidates.front().y1) / 2;
    for (double r = 6; best_cost >= kHard && r <= 240; r += 6) {
      for (int k = 0; k < 24; ++k) {
        const double a = k * std::numbers::pi / 12;
        const Box b = Centred(cx + r * std::cos(a), cy + r * std::sin(a), w, h);
        const double c = cost(b);
        if (c < best_cost) {
          best_cost = c;
          best = b;
        }
      }
    }
    block(best);
    return best;
  }

 private:
  static constexpr double kHard = 1e4;  // for each label, head or marker covered
  struct Segment {
    double x1, y1, x2, y2, cost;
  };
  double cost(const Box& b) const {
    double c = 0;
    if (b.x0 < room_.x0 || b.y0 < room_.y0 || b.x1 > room_.x1 || b.y1 > room_.y1) c += 100 * kHard;
    for (const Box& o : blocks_) c += Intersect(b, o) ? kHard : 0;
    for (const Segment& s : lines_) c += SegmentHitsBox(s.x1, s.y1, s.x2, s.y2, b) ? s.cost : 0;
    return c;
  }
  Box room_;
  std::vector<Box> blocks_;
  std::vector<Segment> lines_;
};

constexpr double kPad = 2;  // kept free around every placed label

// Boxes of w x h around a point in 16 directions, the preferred direction
// (radians, counter-clockwise from +1) first, at growing distances.
std::vector<Box> AroundPoint(double x, double y, double w, double h, double prefer, double clear) {
  std::vector<Box> out;
  for (const double gap : {3.0, 9.0, 18.0, 30.0, 46.0}) {
    for (int k = 0; k < 16; ++k) {
      const int turn = (k + 1) / 2 * (k % 2 ? 1 : -1);  // 0, +1, -1, +2, -2 ...
      const double a = prefer + turn * std::numbers::pi / 8;
      const double dx = std::cos(a), dy = -std::sin(a);
      const double reach = clear + gap + w / 2 * std::fabs(dx) + h / 2 * std::fabs(dy);
      out.push_back(Centred(x + dx * reach, y + dy * reach, w, h));
    }
  }
  return out;
}

// Boxes of w x h beside an arrow, near its middle first, on its left and
// right, then beyond its tip.
std::vector<Box> BesideArrow(double x1, double y1, double x2, double y2, double w, double h) {
  const double len = std::max(1e-9, std::hypot(x2 - x1, y2 - y1));
  const double ux = (x2 - x1) / len, uy = (y2 - y1) / len;
  std::vector<Box> out;
  for (const double gap : {3.0, 10.0, 20.0, 32.0}) {
    for (const double t : {0.5, 0.6, 0.4, 0.7, 0.3, 0.8, 0.2, 0.9}) {
      for (const int side : {1, -1}) {
        const double nx = side * uy, ny = -side * ux;  // side 1: the arrow's left
        const double reach = gap + w / 2 * std::fabs(nx) + h / 2 * std::fabs(ny);
        out.push_back(
            Centred(x1 + t * (x2 - x1) + nx * reach, y1 + t * (y2 - y1) + ny * reach, w, h));
      }
    }
  }
  const auto tip = AroundPoint(x2, y2, w, h, std::atan2(-uy, ux), 6);
  out.insert(out.end(), tip.begin(), tip.end());
  return out;
}

// Writes a label at the box the layout chose among the candidates that
// `candidates_for(w, h)` gives for a label of its size.
template <typename Candidates>
void PlaceLabel(Svg& svg, LabelLayout& layout, const std::string& text, const std::string& colour,
                const std::string& owner, Candidates candidates_for) {
  constexpr double size = 14;
  const Box drawn = TextBox(0, 0, text, size, "middle", true);
  const double w = drawn.x1 - drawn.x0 + 2 * kPad, h = drawn.y1 - drawn.y0 + 2 * kPad;
  const Box b = layout.place(candidates_for(w, h));
  // The box's centre sits 0.25 of the size above the baseline.
  svg.label((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2 + 0.25 * size, text, size, "middle",
            "fill=\"" + colour + "\" data-for=\"" + owner + "\"");
}

struct Series {
  std::string name;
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
  const double left = std::max(80.0, title_x + 0.3 * 14 + 8 + widest + 9);
  const double xmax = 10;
  auto X = [&](double beta) { return left + (right - left) * std::min(beta, xmax) / xmax; };
  auto Y = [&](double v) { return bottom - (bottom - top) * v / ytop; };

  svg.text((left + right) / 2, 30, title, 17, "middle", "font-weight=\"bold\"");
  const Stroke grid{"#c8c8c8", 0.7, "3 3"}, axis{"#000", 1.2, ""};
  for (int64_t i = 0; i <= intervals; ++i) {
    const double v = static_cast<double>(i) * step.value();
    svg.begin_group("tick-y-" + std::to_string(i), Attr("data-value", v));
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

// Maps volts or amperes onto the page: +1 to the right, +j up.
struct Frame {
  double ox, oy, k;
  double x(Phasor p) const { return ox + k * p.real(); }
  double y(Phasor p) const { return oy - k * p.imag(); }
};

// Fits the points into the drawing area with the origin placed to suit them.
Frame Fit(const std::vector<Phasor>& points, double left, double top, double right, double bottom,
          Scale& scale) {
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  for (const Phasor& p : points) {
    minx = std::min(minx, p.real());
    maxx = std::max(maxx, p.real());
    miny = std::min(miny, p.imag());
    maxy = std::max(maxy, p.imag());
  }
  const double span = std::max({maxx - minx, maxy - miny, 1e-12});
  const double room = std::min(right - left, bottom - top);
  scale = DiagramScale(span, room);
  const double k = scale.px_per_unit;
  const double cx = (left + right) / 2 - k * (minx + maxx) / 2;
  const double cy = (top + bottom) / 2 + k * (miny + maxy) / 2;
  return {cx, cy, k};
}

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

// The way from a point that runs clearest of the lines meeting there: the
// middle of the widest gap between them.
double FreeDirection(const std::vector<double>& directions) {
  if (directions.empty()) return -std::numbers::pi / 4;
  std::vector<double> d = directions;
  std::sort(d.begin(), d.end());
  double best_gap = -1, best = -std::numbers::pi / 4;
  for (size_t i = 0; i < d.size(); ++i) {
    const double next = i + 1 < d.size() ? d[i + 1] : d[0] + 2 * std::numbers::pi;
    if (next - d[i] > best_gap) {
      best_gap = next - d[i];
      best = d[i] + best_gap / 2;
    }
  }
  return best;
}

void ScaleBar(Svg& svg, const Scale& sc, double x, double y, const std::string& unit) {
  const double len = sc.bar_units * sc.px_per_unit;
  const Stroke s{"#000", 2, ""};
  svg.begin_group("scale-bar", Attr("data-units", sc.bar_units) + " " + Attr("data-px", len));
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

// The page of a diagram, and the part of it the phasors are fitted into.
constexpr double kDiagramWidth = 760, kDiagramHeight = 790;
constexpr double kFitLeft = 80, kFitTop = 84, kFitRight = 680, kFitBottom = 630;
constexpr double kAxesBottom = 652;  // labels end above the legend

// Axes through the origin with ticks every scale-bar length.
void Axes(Svg& svg, LabelLayout& layout, const Frame& f, const Scale& sc) {
  constexpr double W = kDiagramWidth;
  const Stroke axis{"#888", 0.9, ""};
  svg.line(20, f.oy, W - 20, f.oy, axis);
  svg.line(f.ox, 50, f.ox, kAxesBottom, axis);
  layout.line(20, f.oy, W - 20, f.oy, 2);
  layout.line(f.ox, 50, f.ox, kAxesBottom, 2);
  const double plus1_x = W - 24, plus1_y = f.oy - 6, plusj_x = f.ox + 6, plusj_y = 62;
  svg.text(plus1_x, plus1_y, "+1", 12, "end", "fill=\"#666\"");
  svg.text(plusj_x, plusj_y, "+j", 12, "start", "fill=\"#666\"");
  layout.block(TextBox(plus1_x, plus1_y, "+1", 12, "end", false));
  layout.block(TextBox(plusj_x, plusj_y, "+j", 12, "start", false));
  const double step = sc.bar_units * sc.px_per_unit;
  if (step < 4) return;  // ticks closer than that would run together
  for (double x = f.ox + step; x < W - 20; x += step) svg.line(x, f.oy - 3, x, f.oy + 3, axis);
  for (double x = f.ox - step; x > 20; x -= step) svg.line(x, f.oy - 3, x, f.oy + 3, axis);
  for (double y = f.oy + step; y < kAxesBottom; y += step) svg.line(f.ox - 3, y, f.ox + 3, y, axis);
  for (double y = f.oy - step; y > 50; y -= step) svg.line(f.ox - 3, y, f.ox + 3, y, axis);
}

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
    svg.begin_group(a.id, Attr("data-x1", x1) + " " + Attr("data-y1", y1) + " " +
                              Attr("data-x2", x2) + " " + Attr("data-y2", y2) + " " +
                              Attr("data-re", v.real()) + " " + Attr("data-im", v.imag()) +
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
                    Attr("data-x", x) + " " + Attr("data-y", y));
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
  const Frame f = Fit(d.extent, kFitLeft, kFitTop, kFitRight, kFitBottom, sc);
  LabelLayout layout({8, 46, W - 8, kAxesBottom});
  svg.text(W / 2, 32, d.title, 17, "middle", "font-weight=\"bold\"");
  Axes(svg, layout, f, sc);
  Phasors(svg, layout, f, d.arrows);
  MarkPoints(svg, layout, f, d.points);
  Labels(svg, layout, f, d);
  ScaleBar(svg, sc, 96, 676, d.unit);
  Legend(svg, d.legend, 12, 696, W - 12);
  return svg.str();
}

std::string BetaTitle(double beta) { return beta < 1e-6 ? "10⁻¹⁰ (β → 0)" : BetaName(beta); }

std::string Described(const std::string& circuit) {
  return circuit.empty() ? "" : "Цепь: " + circuit + ". ";
}

}  // namespace

std::string ExactDecimal(int64_t count, int exponent) {
  const bool negative = count < 0;
  std::string digits = std::to_string(negative ? -count : count);
  if (count == 0) return "0";
  if (exponent >= 0) {
    digits.append(static_cast<size_t>(exponent), '0');
  } else {
    const auto places = static_cast<size_t>(-exponent);
    if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, ".");
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  return negative ? "-" + digits : digits;
}

std::string BetaName(double beta) {
  if (beta < 1e-6) return "0";
  return Num(beta);
}

Scale DiagramScale(double largest, double room_px) {
  largest = std::max(largest, 1e-12);
  // The bar: a round length near a fifth of the largest extent, at most
  // one and a half times that.
  const Step bar = StepAtMost(largest / 5 * 1.5);
  return {room_px / largest, bar.value(), bar.digit, bar.exponent};
}

std::string VoltageCurves(const std::vector<PhasorRow>& rows) {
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
  return Curves(
      rows, "Линейные токи и ток нейтрального провода",
      Described(circuit) +
          "Действующие значения линейных токов IA, IB, IC и тока нейтрального провода IN, А, "
          "при двенадцати значениях коэффициента загрузки фазы A β от 10⁻¹⁰ до 10.",
      "I, А", s);
}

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
