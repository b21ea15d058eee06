// The symbols of a circuit diagram, in black on white so that they print
// as they show: an impedance's box, an EMF source, a node, a current's
// arrowhead on its wire.
#pragma once

#include "report/draw/svg.h"

namespace report {

// The wire's stroke every symbol is drawn with.
inline const Stroke kWire{"#000", 1.4, ""};

// A box of w by h centred on (x, y) on a horizontal wire.
void ImpedanceBox(Svg& svg, double x, double y, double w, double h);
// A source of radius r centred on (x, y), its EMF pointing right.
void EmfSource(Svg& svg, double x, double y, double r);
// A junction of wires.
void Junction(Svg& svg, double x, double y);
// An arrowhead on a horizontal wire at (x, y), pointing right or left.
void CurrentHead(Svg& svg, double x, double y, bool right);

}  // namespace report
