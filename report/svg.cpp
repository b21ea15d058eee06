/*
 * Builds an SVG document as text. Each drawing call formats its coordinates with Num and appends
 * finished markup to body_, so elements are painted in call order, later ones over earlier ones.
 * str wraps the collected body in the root element over a white background, and can be called at
 * any point because it changes nothing. Groups are bare opening and closing tags, so every
 * begin_group needs its end_group before the result is well formed. Text content and group ids go
 * through Escape; colours, dash patterns, anchors and extra attributes are inserted as given and
 * must already be valid attribute text.
 */
#include "report/svg.h"

#include <charconv>
#include <cmath>

namespace report {

std::string Num(double v) {
  // Anything that would round to zero becomes plain 0 first; otherwise -0.0004 would come out as
  // "-0".
  if (std::fabs(v) < 5e-4) v = 0;
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  std::string s(buf, r.ptr);
  // 12.500 -> 12.5, 3.000 -> 3
  while (!s.empty() && s.back() == '0') s.pop_back();
  // Three decimals are written, so the zero stripping stops at the point at the latest and zeros
  // of the integer part survive: 100.000 becomes "100." and then "100".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string Escape(const std::string& s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {
std::string StrokeAttrs(const Stroke& s) {
  std::string a = " stroke=\"" + s.colour + "\" stroke-width=\"" + Num(s.width) + "\"";
  if (!s.dash.empty()) a += " stroke-dasharray=\"" + s.dash + "\"";
  return a;
}
}  // namespace

Svg::Svg(double width, double height) : width_(width), height_(height) {}

void Svg::line(double x1, double y1, double x2, double y2, const Stroke& s) {
  body_ += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
           Num(y2) + "\"" + StrokeAttrs(s) + "/>\n";
}

void Svg::polyline(const std::vector<std::pair<double, double>>& points, const Stroke& s) {
  std::string p;
  for (const auto& [x, y] : points) p += Num(x) + "," + Num(y) + " ";
  body_ += "<polyline fill=\"none\" points=\"" + p + "\"" + StrokeAttrs(s) + "/>\n";
}

void Svg::arrow(double x1, double y1, double x2, double y2, const Stroke& s, double head) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double len = std::hypot(dx, dy);
  // Without a length there is no direction to divide out below, so a dot of radius 2 marks the
  // place instead.
  if (len < 1e-9) {
    circle(x1, y1, 2, s.colour, s);
    return;
  }
  const double ux = dx / len, uy = dy / len;
  // The head takes at most 60% of the length, so a short arrow keeps a visible shaft: with head 10
  // and length 10 the head is 6 and the shaft 4.
  const double h = std::min(head, len * 0.6);
  // The shaft stops at the head's base so a thick line does not poke out.
  const double bx = x2 - ux * h, by = y2 - uy * h;
  line(x1, y1, bx, by, s);
  // (-uy, ux) is the direction turned by a right angle, and w is half the head's width. From (0,0)
  // to (100,0) with head 10 the base is at (90,0) and the corners are at (90,4) and (90,-4). The
  // head gets its own thin solid outline, so a dashed shaft does not dash it.
  const double w = h * 0.4;
  polygon({{x2, y2}, {bx - uy * w, by + ux * w}, {bx + uy * w, by - ux * w}}, s.colour,
          Stroke{s.colour, 0.5, ""});
}

void Svg::circle(double x, double y, double r, const std::string& fill, const Stroke& s) {
  body_ += "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"" + Num(r) + "\" fill=\"" + fill +
           "\"" + StrokeAttrs(s) + "/>\n";
}

void Svg::rect(double x, double y, double w, double h, const std::string& fill, const Stroke& s) {
  body_ += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" +
           Num(h) + "\" fill=\"" + fill + "\"" + StrokeAttrs(s) + "/>\n";
}

void Svg::polygon(const std::vector<std::pair<double, double>>& points, const std::string& fill,
                  const Stroke& s) {
  std::string p;
  for (const auto& [x, y] : points) p += Num(x) + "," + Num(y) + " ";
  body_ += "<polygon points=\"" + p + "\" fill=\"" + fill + "\"" + StrokeAttrs(s) + "/>\n";
}

void Svg::text(double x, double y, const std::string& utf8, double size, const std::string& anchor,
               const std::string& extra) {
  body_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"" + Num(size) +
           "\" text-anchor=\"" + anchor + "\"" + (extra.empty() ? "" : " " + extra) + ">" +
           Escape(utf8) + "</text>\n";
}

void Svg::label(double x, double y, const std::string& utf8, double size, const std::string& anchor,
                const std::string& extra) {
  std::string markup;
  std::string word;
  // Ends the current word and splits it at its first underscore; later ones stay in the subscript,
  // so "U_a_b" gives U with the subscript "a_b". Each half is escaped separately, which keeps the
  // tspan tags themselves intact.
  auto flush = [&] {
    const auto sub = word.find('_');
    if (sub == std::string::npos) {
      markup += Escape(word);
    } else {
      markup += Escape(word.substr(0, sub)) + "<tspan baseline-shift=\"sub\" font-size=\"75%\">" +
                Escape(word.substr(sub + 1)) + "</tspan>";
    }
    word.clear();
  };
  for (const char c : utf8) {
    // These characters end a subscript: in "U_a, U_b" only "a" and "b" are lowered. All four are
    // ASCII, so going byte by byte never cuts a multi-byte UTF-8 character.
    if (c == ' ' || c == ',' || c == '(' || c == ')') {
      flush();
      markup += Escape(std::string(1, c));
    } else {
      word += c;
    }
  }
  // The last word has no delimiter after it and would be lost without this call.
  flush();
  body_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"" + Num(size) +
           "\" text-anchor=\"" + anchor + "\"" + (extra.empty() ? "" : " " + extra) + ">" + markup +
           "</text>\n";
}

void Svg::begin_group(const std::string& id, const std::string& attrs) {
  body_ += "<g id=\"" + Escape(id) + "\"" + (attrs.empty() ? "" : " " + attrs) + ">\n";
}
void Svg::end_group() { body_ += "</g>\n"; }

std::string Svg::str() const {
  // The viewBox repeats the width and height, so the drawing calls' coordinates are unscaled units
  // with the origin at the top left.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(width_) + "\" height=\"" +
         Num(height_) + "\" viewBox=\"0 0 " + Num(width_) + " " + Num(height_) +
         "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\">\n"
         "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n" +
         body_ + "</svg>\n";
}

}  // namespace report
