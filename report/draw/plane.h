// The complex plane on a page: where a diagram's values go, and the axes
// through its origin.
#pragma once

#include <complex>
#include <vector>

#include "report/draw/labels.h"
#include "report/draw/scale.h"
#include "report/draw/svg.h"

namespace report {

// Maps values onto the page: +1 to the right, +j up.
struct Frame {
  double ox, oy, k;
  double x(std::complex<double> p) const { return ox + k * p.real(); }
  double y(std::complex<double> p) const { return oy - k * p.imag(); }
};

// Fits the points into `area` with the origin placed to suit them;
// `scale` is the scale they come out at.
Frame Fit(const std::vector<std::complex<double>>& points, const Box& area, Scale& scale);

// Axes through the origin from edge to edge of `area`, named +1 and +j
// inside it, with ticks every scale-bar length; the layout keeps its
// labels off them.
void Axes(Svg& svg, LabelLayout& layout, const Frame& f, const Scale& sc, const Box& area);

}  // namespace report
