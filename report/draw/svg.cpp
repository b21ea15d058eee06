/*
 * Builds an SVG document as one growing string and supplies the geometry needed to lay text and
 * arrows out. The drawing methods of Svg append markup to body_ in call order, so a later shape
 * paints over an earlier one, and str() wraps what has gathered in the header, the title and a
 * white background. Coordinates pass through Num, and displayed text and group ids through Escape,
 * while colours, dashes, anchors and extra attributes are copied as markup. TextWidth repeats the
 * subscript rule of label(), and ArrowHeadBox shares HeadCorners with arrow(), so what is measured
 * matches what is drawn.
 */
#include "report/draw/svg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace report {

// Zeroing tiny values first keeps a rounded "-0" out of the output: -0.0003 gives "0". The fixed
// format writes a point and three decimals, so stripping zeros stops at the point and cannot eat
// into a whole number: 100 goes "100.000", "100.", "100".
std::string Num(double v) {
  if (std::fabs(v) < 5e-4) v = 0;
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  std::string s(buf, r.ptr);
  // 12.500 -> 12.5, 3.000 -> 3
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string Escape(const std::string& s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The comparisons are strict, so boxes that only share an edge do not intersect: x from 0 to 10
// and x from 10 to 20 give false.
bool Intersect(const Box& a, const Box& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool SegmentHitsBox(double x1, double y1, double x2, double y2, const Box& b) {
  // Clips the segment's parameter range to each slab of the box in turn.
  double t0 = 0, t1 = 1;
  // For the segment (0,5)-(20,5) and a box of x 5 to 10, y 0 to 10, the x slab narrows the range
  // to 0.25..0.5. The y slab only needs 5 to lie between 0 and 10, so the answer is true.
  const double d[2] = {x2 - x1, y2 - y1};
  const double p0[2] = {x1, y1};
  const double lo[2] = {b.x0, b.y0}, hi[2] = {b.x1, b.y1};
  for (int axis = 0; axis < 2; ++axis) {
    // Along this axis the segment does not move, so dividing would blow up. It is either inside
    // the slab for its whole length or misses it, and running exactly along an edge counts as a
    // miss.
    if (std::fabs(d[axis]) < 1e-12) {
      if (p0[axis] <= lo[axis] || p0[axis] >= hi[axis]) return false;
      continue;
    }
    double a = (lo[axis] - p0[axis]) / d[axis], c = (hi[axis] - p0[axis]) / d[axis];
    // A segment running towards smaller coordinates meets the far side of the slab first, so the
    // two parameters are put in order.
    if (a > c) std::swap(a, c);
    t0 = std::max(t0, a);
    t1 = std::min(t1, c);
    // The range may shrink to one point and still count, so a slanted segment that touches just a
    // corner is a hit.
    if (t0 > t1) return false;
  }
  return true;
}

namespace {

// Advance widths in em, rounded up from DejaVu Sans (the widest of the
// fonts the pictures ask for), never below 0.62 em.
double CharWidth(char32_t c) {
  double w = 1.0;  // symbols: β, ≈, …, —, primes, superscripts
  if (c >= '0' && c <= '9') {
    w = 0.64;
  } else if (c >= 'A' && c <= 'Z') {
    w = (c == 'M' || c == 'W') ? 1.0 : 0.78;
  } else if (c >= 'a' && c <= 'z') {
    w = (c == 'm' || c == 'w') ? 1.0 : 0.64;
  } else if (c == '+' || c == '=') {
    w = 0.84;
  } else if (c < 0x80) {
    w = 0.62;  // space and punctuation
  } else if (c >= 0x410 && c <= 0x44F) {
    const bool wide = c == U'Ж' || c == U'Ш' || c == U'Щ' || c == U'Ы' || c == U'Ю' || c == U'М' ||
                      c == U'ж' || c == U'ш' || c == U'щ' || c == U'ы' || c == U'ю' || c == U'м';
    // Capitals end at 0x42F, hence the split at 0x430. Ё and ё lie outside the tested range and
    // keep the full 1.0 em.
    w = wide ? 1.0 : c < 0x430 ? 0.8 : 0.68;
  }
  return std::max(w, 0.62);
}

// The lead byte tells the length n, and 0x7F >> n keeps its payload bits; each following byte adds
// six more. β is CE B2: 0x0E shifted by six is 0x380, and 0x32 makes it 0x3B2. A sequence cut off
// by the end of the string yields what was read so far.
std::vector<char32_t> CodePoints(const std::string& utf8) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n && i + static_cast<size_t>(k) < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
    }
    out.push_back(c);
    i += static_cast<size_t>(n);
  }
  return out;
}

// These are the same four characters label() splits words at. Change both together, or measured
// widths drift from the drawn text.
bool BreaksWord(char32_t c) { return c == ' ' || c == ',' || c == '(' || c == ')'; }

}  // namespace

// The first underscore of a word has no width and switches the rest of the word to 75%; a second
// one is measured as an ordinary character. "U_nN" at size 10 is 0.78 + 0.48 + 0.585 = 1.845 em,
// or 18.45.
double TextWidth(const std::string& utf8, double size, bool subscripts) {
  double em = 0;
  bool sub = false;
  for (const char32_t c : CodePoints(utf8)) {
    // The reset comes before the character is measured, because label() sets the separator itself
    // at full size.
    if (subscripts && BreaksWord(c)) sub = false;
    if (subscripts && c == '_' && !sub) {
      sub = true;
      continue;
    }
    em += CharWidth(c) * (sub ? 0.75 : 1.0);
  }
  return em * size;
}

Box TextBox(double x, double y, const std::string& utf8, double size, const std::string& anchor,
            bool subscripts) {
  const double w = TextWidth(utf8, size, subscripts);
  // An anchor other than "middle" or "end" is taken as "start".
  const double x0 = anchor == "middle" ? x - w / 2 : anchor == "end" ? x - w : x;
  return {x0, y - 0.8 * size, x0 + w, y + 0.3 * size};
}

namespace {
// The three corners of an arrow's head: the tip and the two ends of its base.
bool HeadCorners(double x1, double y1, double x2, double y2, double head,
                 std::array<std::pair<double, double>, 3>& corners) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double len = std::hypot(dx, dy);
  // A point has no direction to turn the head to, so the corners are left untouched and the caller
  // has to handle false.
  if (len < 1e-9) return false;
  const double ux = dx / len, uy = dy / len;
  // A short arrow gets a smaller head, at most 60% of its length, so that some shaft remains:
  // length 10 with head 10 gives 6.
  const double h = std::min(head, len * 0.6);
  const double bx = x2 - ux * h, by = y2 - uy * h;
  const double w = h * 0.4;
  // The tip comes first and the base ends after it; arrow() relies on this order. From (0,0) to
  // (20,0) with head 10 the corners are (20,0), (10,4) and (10,-4).
  corners = {{{x2, y2}, {bx - uy * w, by + ux * w}, {bx + uy * w, by - ux * w}}};
  return true;
}
}  // namespace

bool ArrowHeadBox(double x1, double y1, double x2, double y2, double head, Box& box) {
  std::array<std::pair<double, double>, 3> c;
  if (!HeadCorners(x1, y1, x2, y2, head, c)) return false;
  // The box starts as the tip alone and grows to take in the base corners.
  box = {c[0].first, c[0].second, c[0].first, c[0].second};
  for (const auto& [x, y] : c) {
    box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
  }
  return true;
}

namespace {
// The leading space lets the result follow straight after another attribute.
std::string StrokeAttrs(const Stroke& s) {
  std::string a = " stroke=\"" + s.colour + "\" stroke-width=\"" + Num(s.width) + "\"";
  if (!s.dash.empty()) a += " stroke-dasharray=\"" + s.dash + "\"";
  return a;
}
}  // namespace

Svg::Svg(double width, double height) : width_(width), height_(height) {}

void Svg::describe(const std::string& title, const std::string& desc) {
  title_ = title;
  desc_ = desc;
}

void Svg::line(double x1, double y1, double x2, double y2, const Stroke& s) {
  body_ += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
           Num(y2) + "\"" + StrokeAttrs(s) + "/>\n";
}

void Svg::polyline(const std::vector<std::pair<double, double>>& points, const Stroke& s) {
  std::string p;
  for (const auto& [x, y] : points) p += Num(x) + "," + Num(y) + " ";
  // SVG fills a polyline by default, so fill="none" is needed to leave just the line.
  body_ += "<polyline fill=\"none\" points=\"" + p + "\"" + StrokeAttrs(s) + "/>\n";
}

void Svg::arrow(double x1, double y1, double x2, double y2, const Stroke& s, double head) {
  std::array<std::pair<double, double>, 3> c;
  if (!HeadCorners(x1, y1, x2, y2, head, c)) {
    // An arrow without length still leaves a mark, a dot of radius 2 at its start.
    circle(x1, y1, 2, s.colour, s);
    return;
  }
  // The shaft stops at the head's base so a thick line does not poke out.
  line(x1, y1, (c[1].first + c[2].first) / 2, (c[1].second + c[2].second) / 2, s);
  // The head has its own thin solid outline, so a dashed stroke breaks up the shaft alone.
  polygon({c.begin(), c.end()}, s.colour, Stroke{s.colour, 0.5, ""});
}

void Svg::circle(double x, double y, double r, const std::string& fill, const Stroke& s) {
  body_ += "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"" + Num(r) + "\" fill=\"" +
           fill + "\"" + StrokeAttrs(s) + "/>\n";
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

// The text is escaped here, so pass it raw. The extra argument goes into the tag as it stands and
// must be complete, quoted attributes.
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
  // Writes out the word gathered so far, splitting it at its first underscore: "U_nN" becomes U
  // followed by nN in a lowered tspan. Both halves are escaped separately, since the tspan tags
  // between them must stay markup.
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
  // Going byte by byte is enough, because the separators are ASCII and such bytes do not occur
  // inside a multi-byte UTF-8 character.
  for (const char c : utf8) {
    if (c == ' ' || c == ',' || c == '(' || c == ')') {
      flush();
      markup += Escape(std::string(1, c));
    } else {
      word += c;
    }
  }
  // The last word has no separator after it to trigger the flush.
  flush();
  body_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"" + Num(size) +
           "\" text-anchor=\"" + anchor + "\"" + (extra.empty() ? "" : " " + extra) + ">" + markup +
           "</text>\n";
}

// Each call needs a matching end_group(), or the document is not well-formed.
void Svg::begin_group(const std::string& id, const std::string& attrs) {
  body_ += "<g id=\"" + Escape(id) + "\"" + (attrs.empty() ? "" : " " + attrs) + ">\n";
}
void Svg::end_group() { body_ += "</g>\n"; }

std::string Svg::str() const {
  // A physical size, as a word processor places the picture and a renderer
  // sizes the PNG and the PDF: CSS pixels at 96 to the inch, narrowed to an
  // A4 text column.
  const double mm = 25.4 / 96 * std::min(1.0, kMaxWidthMm / (width_ * 25.4 / 96));
  // The viewBox keeps the drawing's own units while width and height give the printed size. A 990
  // by 540 picture would be 261.9 mm wide, so it is narrowed to 159 by 86.727 mm; one of 480 units
  // stays at 127 mm. The white rectangle precedes body_ so that it lies beneath everything.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         Num(width_ * mm) + "mm\" height=\"" + Num(height_ * mm) + "mm\" viewBox=\"0 0 " +
         Num(width_) + " " + Num(height_) +
         "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\">\n" +
         (title_.empty() ? "" : "<title>" + Escape(title_) + "</title>\n") +
         (desc_.empty() ? "" : "<desc>" + Escape(desc_) + "</desc>\n") +
         "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n" + body_ + "</svg>\n";
}

}  // namespace report
