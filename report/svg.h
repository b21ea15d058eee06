// Just enough SVG to draw the report's diagrams as text.
#pragma once

#include <string>
#include <vector>

namespace report {

// Numbers for SVG attributes: C locale, a few decimals.
std::string Num(double v);
// Text content with &, < and > escaped.
std::string Escape(const std::string& s);

struct Stroke {
  std::string colour = "#000";
  double width = 1.5;
  std::string dash;  // stroke-dasharray, empty for a solid line
};

class Svg {
 public:
  Svg(double width, double height);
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
  std::string body_;
};

}  // namespace report
