// Where the labels of a picture go: each at the cheapest of the places
// offered for it, clear of what is drawn already.
#pragma once

#include <string>
#include <vector>

#include "report/draw/svg.h"

namespace report {

// The box of w x h centred on (cx, cy).
Box Centred(double cx, double cy, double w, double h);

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
  // The cheapest of `candidates`, blocked from then on.
  Box place(const std::vector<Box>& candidates);

 private:
  static constexpr double kHard = 1e4;  // for each label, head or marker covered
  struct Segment {
    double x1, y1, x2, y2, cost;
  };
  double cost(const Box& b) const;
  Box room_;
  std::vector<Box> blocks_;
  std::vector<Segment> lines_;
};

inline constexpr double kPad = 2;  // kept free around every placed label

// Boxes of w x h around a point in 16 directions, the preferred direction
// (radians, counter-clockwise from +1) first, at growing distances.
std::vector<Box> AroundPoint(double x, double y, double w, double h, double prefer, double clear);

// Boxes of w x h beside an arrow, near its middle first, on its left and
// right, then beyond its tip.
std::vector<Box> BesideArrow(double x1, double y1, double x2, double y2, double w, double h);

// The way from a point that runs clearest of the lines meeting there
// (their directions in radians): the middle of the widest gap between them.
double FreeDirection(const std::vector<double>& directions);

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

}  // namespace report
