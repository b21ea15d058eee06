// Just enough SVG to draw the report's diagrams as text.
#pragma once

#include <string>
#include <vector>

namespace report {

// Numbers for SVG attributes: C locale, a few decimals.
std::string Num(double v);
// Text for XML and HTML, content and attribute values alike.
std::string Escape(const std::string& s);

struct Box {
  double x0, y0, x1, y1;
};
bool Intersect(const Box& a, const Box& b);
// Whether the segment (x1,y1)-(x2,y2) passes through the box.
bool SegmentHitsBox(double x1, double y1, double x2, double y2, const Box& b);

// How wide a text comes out, with "X_ab" subscripts at 75% when
// `subscripts` (as label() sets them): at least as wide as the usual sans
// serif fonts set it, so that boxes kept apart here stay apart on paper.
double TextWidth(const std::string& utf8, double size, bool subscripts);
// The box of a text drawn at baseline (x, y): from 0.8 of the size above
// the baseline to 0.3 below it (room for a subscript).
Box TextBox(double x, double y, const std::string& utf8, double size, const std::string& anchor,
            bool subscripts);
// The bounding box of the head arrow() draws, or nothing for a point.
bool ArrowHeadBox(double x1, double y1, double x2, double y2, double head, Box& box);

struct Stroke {
  std::string colour = "#000";
  double width = 1.5;
  std::string dash;  // stroke-dasharray, empty for a solid line
};

// The widest a picture is at its recorded size, millimetres: within an A4
// text column of 16 cm, a pixel to spare at any resolution.
inline constexpr double kMaxWidthMm = 159;

class Svg {
 public:
  Svg(double width, double height);
  // The <title> and <desc> that say what the picture shows.
  void describe(const std::string& title, const std::string& desc);
  void line(double x1, double y1, double x2, double y2, const Stroke& s);
  void polyline(const std::vector<std::pair<double, double>>& points, const Stroke& s);
  // An arrow from (x1,y1) to (x2,y2) with a filled head at the end.
  void arrow(double x1, double y1, double x2, double y2, const Stroke& s, double head = 10);
  void circle(double x, double y, double r, const std::string& fill, const Stroke& s);
  void rect(double x, double y, double w, double h, const std::string& fill, const Stroke& s);
  void polygon(const std::vector<std::pair<double, double>>& points, const std::string& fill,
               const Stroke& s);
  // anchor: start, middle, end.
  void text(double x, double y, const std::string& utf8, double size = 13,
            const std::string& anchor = "start", const std::string& extra = {});
  // Text whose "X_ab" parts are set as X with the subscript ab.
  void label(double x, double y, const std::string& utf8, double size = 13,
             const std::string& anchor = "start", const std::string& extra = {});
  // Marks a group of elements with an id and attributes, e.g. a phasor's
  // ends that tests can find again.
  void begin_group(const std::string& id, const std::string& attrs = {});
  void end_group();
  std::string str() const;

 private:
  double width_, height_;
  std::string title_, desc_;
  std::string body_;
};

}  // namespace report
