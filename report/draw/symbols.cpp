/*
 * Draws each circuit symbol from one or two Svg shapes, the white-filled ones hiding any wire
 * already drawn beneath them.
 */
#include "report/draw/symbols.h"

namespace report {

void ImpedanceBox(Svg& svg, double x, double y, double w, double h) {
  svg.rect(x - w / 2, y - h / 2, w, h, "#fff", kWire);
}

void EmfSource(Svg& svg, double x, double y, double r) {
  svg.circle(x, y, r, "#fff", kWire);
  svg.arrow(x - r * 0.7, y, x + r * 0.75, y, Stroke{"#000", 1.2, ""}, r * 0.55);
}

void Junction(Svg& svg, double x, double y) { svg.circle(x, y, 3.2, "#000", kWire); }

void CurrentHead(Svg& svg, double x, double y, bool right) {
  // The sign mirrors the triangle about x, with its tip 6 units ahead.
  const double d = right ? 1 : -1;
  svg.polygon({{x + 6 * d, y}, {x - 6 * d, y - 4.5}, {x - 6 * d, y + 4.5}}, "#000", kWire);
}

}  // namespace report
