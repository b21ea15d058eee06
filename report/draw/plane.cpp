/*
 * Chooses one scale and origin for a set of complex values, then draws the axes with them. The
 * frame and scale filled in by the fit belong together: tick spacing multiplies the bar length by
 * the same pixels per unit that place the values.
 */
#include "report/draw/plane.h"

#include <algorithm>

namespace report {

Frame Fit(const std::vector<std::complex<double>>& points, const Box& area, Scale& scale) {
  // Starting the bounds at 0 keeps the origin inside the area even when all points lie to one
  // side.
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  for (const std::complex<double>& p : points) {
    minx = std::min(minx, p.real());
    maxx = std::max(maxx, p.real());
    miny = std::min(miny, p.imag());
    maxy = std::max(maxy, p.imag());
  }
  const double span = std::max({maxx - minx, maxy - miny, 1e-12});
  const double room = std::min(area.x1 - area.x0, area.y1 - area.y0);
  scale = DiagramScale(span, room);
  const double k = scale.px_per_unit;
  // Centres the bounding box. For 0 and 10+4j in a 200 x 100 area at (0, 0), k = 10 and the origin
  // is (50, 70), so 10+4j lands at (150, 30).
  const double cx = (area.x0 + area.x1) / 2 - k * (minx + maxx) / 2;
  const double cy = (area.y0 + area.y1) / 2 + k * (miny + maxy) / 2;
  return {cx, cy, k};
}

void Axes(Svg& svg, LabelLayout& layout, const Frame& f, const Scale& sc, const Box& area) {
  const Stroke axis{"#888", 0.9, ""};
  svg.line(area.x0, f.oy, area.x1, f.oy, axis);
  svg.line(f.ox, area.y0, f.ox, area.y1, axis);
  // A low cost lets a label cross an axis when the alternative is covering a blocked box.
  layout.line(area.x0, f.oy, area.x1, f.oy, 2);
  layout.line(f.ox, area.y0, f.ox, area.y1, 2);
  const double plus1_x = area.x1 - 4, plus1_y = f.oy - 6, plusj_x = f.ox + 6,
               plusj_y = area.y0 + 12;
  svg.text(plus1_x, plus1_y, "+1", 12, "end", "fill=\"#666\"");
  svg.text(plusj_x, plusj_y, "+j", 12, "start", "fill=\"#666\"");
  layout.block(TextBox(plus1_x, plus1_y, "+1", 12, "end", false));
  layout.block(TextBox(plusj_x, plusj_y, "+j", 12, "start", false));
  const double step = sc.bar_units * sc.px_per_unit;
  // This also keeps a zero step from looping forever below.
  if (step < 4) return;  // ticks closer than that would run together
  for (double x = f.ox + step; x < area.x1; x += step) svg.line(x, f.oy - 3, x, f.oy + 3, axis);
  for (double x = f.ox - step; x > area.x0; x -= step) svg.line(x, f.oy - 3, x, f.oy + 3, axis);
  for (double y = f.oy + step; y < area.y1; y += step) svg.line(f.ox - 3, y, f.ox + 3, y, axis);
  for (double y = f.oy - step; y > area.y0; y -= step) svg.line(f.ox - 3, y, f.ox + 3, y, axis);
}

}  // namespace report
