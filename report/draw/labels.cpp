/*
 * Turns label placement into a search over boxes in page coordinates, where y grows downwards. The
 * candidate generators list boxes in order of preference, and the layout scores them against the
 * room, blocked boxes and lines registered so far. Each chosen box becomes an obstacle for the
 * next label, so whatever must stay uncovered has to be registered first, and labels placed
 * earlier get the better spots.
 */
#include "report/draw/labels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace report {

Box Centred(double cx, double cy, double w, double h) {
  return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

// `candidates` must not be empty. The 0.1 per index makes earlier places win ties: crossing a line
// of cost 2 is accepted rather than moving more than 20 places down the list.
Box LabelLayout::place(const std::vector<Box>& candidates) {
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
  // Runs only while the best place still covers something or leaves the room. A ring is always
  // finished, so its cheapest box wins, not its first free one.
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

double LabelLayout::cost(const Box& b) const {
  double c = 0;
  if (b.x0 < room_.x0 || b.y0 < room_.y0 || b.x1 > room_.x1 || b.y1 > room_.y1) c += 100 * kHard;
  for (const Box& placed : blocks_) c += Intersect(b, placed) ? kHard : 0;
  for (const Segment& s : lines_) c += SegmentHitsBox(s.x1, s.y1, s.x2, s.y2, b) ? s.cost : 0;
  return c;
}

std::vector<Box> AroundPoint(double x, double y, double w, double h, double prefer, double clear) {
  std::vector<Box> out;
  for (const double gap : {3.0, 9.0, 18.0, 30.0, 46.0}) {
    for (int k = 0; k < 16; ++k) {
      const int turn = (k + 1) / 2 * (k % 2 ? 1 : -1);  // 0, +1, -1, +2, -2 ...
      const double a = prefer + turn * std::numbers::pi / 8;
      const double dx = std::cos(a), dy = -std::sin(a);
      // Adds the box's half-extent along the direction, so wide labels move further sideways: w =
      // 40, clear = 6, gap = 3 puts the centre 29 to the right, the near edge 9 away.
      const double reach = clear + gap + w / 2 * std::fabs(dx) + h / 2 * std::fabs(dy);
      out.push_back(Centred(x + dx * reach, y + dy * reach, w, h));
    }
  }
  return out;
}

std::vector<Box> BesideArrow(double x1, double y1, double x2, double y2, double w, double h) {
  // The floor keeps a zero-length arrow from dividing by zero.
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
  // Negating uy turns the page direction into the counter-clockwise angle AroundPoint expects.
  const auto tip = AroundPoint(x2, y2, w, h, std::atan2(-uy, ux), 6);
  out.insert(out.end(), tip.begin(), tip.end());
  return out;
}

double FreeDirection(const std::vector<double>& directions) {
  if (directions.empty()) return -std::numbers::pi / 4;
  std::vector<double> d = directions;
  std::sort(d.begin(), d.end());
  double best_gap = -1, best = -std::numbers::pi / 4;
  for (size_t i = 0; i < d.size(); ++i) {
    // The last gap wraps round to the first direction, so the angles must lie within one turn. For
    // 0 and π/2 the gaps are π/2 and 3π/2, giving 5π/4.
    const double next = i + 1 < d.size() ? d[i + 1] : d[0] + 2 * std::numbers::pi;
    if (next - d[i] > best_gap) {
      best_gap = next - d[i];
      best = d[i] + best_gap / 2;
    }
  }
  return best;
}

}  // namespace report
