/*
 * Assembles the whole report as one HTML string, with the styles and pictures embedded in it.
 * Small helpers each return a finished fragment, a table or a figure, and HtmlReport joins them in
 * page order: circuit and inputs, result tables, balance, curves, vector diagrams, working. Plain
 * text is escaped where it enters a fragment, so finished fragments are joined as they are and
 * must not be escaped again. Pictures arrive already drawn and are found mostly by position, so
 * their order has to agree with the list of load factors. Each picture's name also becomes the id
 * of its figure and the prefix of the ids inside it, so names must differ.
 */
#include "report/core/html_report.h"

#include "model/circuit_data.h"
#include "report/core/balance.h"
#include "report/core/number_text.h"
#include "report/core/plot_style.h"
#include "report/core/tables.h"
#include "report/core/working.h"
#include "report/draw/svg.h"

namespace report {
namespace {

// Every section but the first starts a new printed page. The diagram height lets two share one: A4
// leaves 297 − 29 = 268 mm between the margins, and two figures of 117 mm with their 4 mm margins
// take 242 mm, which leaves 26 mm for the heading. Raising the height can push the second diagram
// onto another page. Cells keep their spaces through white-space: pre.
constexpr const char* kStyle = R"(
@page { size: A4; margin: 14mm 15mm 15mm; }
html { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 10pt; color: #000; }
body { margin: 0 auto; max-width: 180mm; }
h1 { font-size: 15pt; margin: 0 0 4mm; }
h2 { font-size: 12pt; margin: 0 0 3mm; }
section { break-before: page; page-break-before: always; }
section:first-of-type { break-before: auto; page-break-before: auto; }
table { border-collapse: collapse; margin: 0 0 5mm; break-inside: avoid; page-break-inside: avoid; }
caption { text-align: left; font-weight: bold; padding: 0 0 1.5mm; }
th, td { border: 0.5pt solid #555; padding: 0.5mm 2.5mm; }
td { text-align: right; font-variant-numeric: tabular-nums; white-space: pre; }
th { background: #eee; font-weight: normal; }
td.name { text-align: left; }
table.whose th, table.whose td { text-align: left; white-space: normal; }
.pages { display: flex; flex-wrap: wrap; gap: 0 6mm; }
figure { margin: 0 0 4mm; break-inside: avoid; page-break-inside: avoid; }
figure svg { display: block; width: 100%; height: auto; }
figure.schematic svg { width: 100%; height: auto; }
figure.diagram svg { width: auto; max-width: 100%; height: 117mm; margin: 0 auto; }
figcaption { font-size: 9pt; text-align: center; }
@media screen { body { padding: 8mm; } section { border-top: 1px solid #bbb; padding-top: 6mm; margin-top: 8mm; } }
)";

// Narrowing to float first keeps the text to the digits a float needs. The sign of the imaginary
// part goes before the j and its magnitude after it: (3, −4) gives "3 − j4".
std::string Complex(Phasor z) {
  const float re = static_cast<float>(z.real()), im = static_cast<float>(z.imag());
  return FloatText(re) + (im < 0 ? " − j" : " + j") + FloatText(im < 0 ? -im : im);
}

// Cells are plain text and are escaped here, so markup passed in a cell would show as text. The
// first cell of a "td" row is taken for a row name and aligned left; header rows get no such
// class.
std::string Row(const std::vector<std::string>& cells, const char* tag = "td") {
  std::string out = "<tr>";
  for (size_t i = 0; i < cells.size(); ++i) {
    const bool name = i == 0 && std::string(tag) == "td";
    out += std::string("<") + tag + (name ? " class=\"name\"" : "") + ">" + Escape(cells[i]) +
           "</" + tag + ">";
  }
  return out + "</tr>\n";
}

std::string InputTable(const Circuit& c) {
  auto branch = [](const std::array<float, 4>& z) {
    // Absence is decided for the branch as a whole: then all four cells show a dash, while a
    // single zero in a present branch is printed as 0.
    const bool absent = IsAbsent(z);
    std::vector<std::string> cells;
    cells.reserve(z.size());
    for (float v : z) cells.push_back(absent ? "—" : FloatText(v));
    return cells;
  };
  std::string t = "<table class=\"inputs\"><caption>Исходные данные, Ом и В</caption>\n";
  t += Row({"", "E, В", "R", "X", "Xc", "XL", "Rвн"}, "th");
  t += Row({"Источник, фаза", FloatText(c.emf), "", "", "", "", ""});
  t += Row({"Линейный провод", "", FloatText(c.line[0]), FloatText(c.line[1]), "", "", ""});
  t +=
      Row({"Нейтральный провод", "", FloatText(c.neutral[0]), FloatText(c.neutral[1]), "", "", ""});
  for (int b = 0; b < 2; ++b) {
    const auto z = branch(b == 0 ? c.z1 : c.z2);
    // The four values go to the R, Xc, XL and Rвн columns; X in between belongs to the wires and
    // stays empty.
    t += Row({b == 0 ? "Ветвь Z1" : "Ветвь Z2", "", z[0], "", z[1], z[2], z[3]});
  }
  return t + "</table>\n<p>Тангенс угла потерь конденсаторов " +
         CsvNumber(static_cast<float>(model::CAP_LOSS_TANGENT), true) +
         "; ветвь, все элементы которой равны 0, "
         "отсутствует (разрыв).</p>\n";
}

std::string ImpedanceTable(const Circuit& c, const Solution& s) {
  std::string t = "<table class=\"impedances\"><caption>Сопротивления фазы, Ом</caption>\n";
  t += Row({"", "Z"}, "th");
  // For an absent branch the word replaces whatever number the solution holds for it.
  t += Row({"Z1", IsAbsent(c.z1) ? "разрыв" : Complex(s.Z1)});
  t += Row({"Z2", IsAbsent(c.z2) ? "разрыв" : Complex(s.Z2)});
  t += Row({"Zф = Z1 ∥ Z2 (фазы B и C)", Complex(s.Zp)});
  t += Row({"Zф + Zл", Complex(s.ZB)});
  return t + "</table>\n";
}

std::string PageTable(const Solution& s, int page) {
  std::string t = "<table class=\"results\"><caption>" + Escape(PageTitle(page)) + "</caption>\n";
  const auto heads = PageHeads(page);
  t += Row(std::vector<std::string>(heads.begin(), heads.end()), "th");
  // Load factors are counted from 1 here. The rows are built by hand because Row would left-align
  // the first cell as a name, and here it is data.
  for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
    const auto cells = PageRow(s, page, k);
    std::string row = "<tr>";
    for (const auto& cell : cells) row += "<td>" + Escape(cell) + "</td>";
    t += row + "</tr>\n";
  }
  return t + "</table>\n";
}

std::string BalanceTable(const Solution& s) {
  std::string t = "<table class=\"balance\"><caption>" + Escape(kBalanceTitle) + "</caption>\n";
  const auto heads = BalanceHeads();
  t += Row(std::vector<std::string>(heads.begin(), heads.end()), "th");
  for (int k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
    std::string row = "<tr>";
    for (const auto& cell : BalanceRow(s, k)) row += "<td>" + Escape(cell) + "</td>";
    t += row + "</tr>\n";
  }
  return t +
         "</table>\n<p>Pист + jQист = Σ E·I*; Pпотр + jQпотр = Σ |I|²·(Zл + Z) + |IN|²·ZN; "
         "δS — относительная разность полных мощностей; " +
         Escape(kBalanceClosing) + ".</p>\n";
}

std::string Figure(const std::string& svg, const std::string& id, const std::string& css_class) {
  return "<figure class=\"" + css_class + "\" id=\"" + id + "\">\n" + InlineSvg(svg, id) +
         "</figure>\n";
}

}  // namespace

// Works on the text alone, without parsing the SVG. With the prefix "curve", id="a" becomes
// id="curve-a" and url(#a) becomes url(#curve-a), so references still meet their targets. All
// three patterns must get the same prefix, or gradients, markers and links would lose what they
// point to.
std::string InlineSvg(const std::string& svg, const std::string& id_prefix) {
  std::string body = svg;
  if (body.rfind("<?xml", 0) == 0) body.erase(0, body.find("?>") + 2);
  while (!body.empty() && (body[0] == '\n' || body[0] == '\r')) body.erase(0, 1);
  for (const char* ref : {" id=\"", "url(#", "href=\"#"}) {
    std::string out;
    const std::string f = ref;
    size_t pos = 0;
    // The search goes on in the old body behind each match, so an inserted prefix is never matched
    // again in the same pass. The leading space in the id pattern keeps it off attributes that
    // merely end in "id", such as data-id.
    for (size_t hit; (hit = body.find(f, pos)) != std::string::npos; pos = hit + f.size()) {
      out.append(body, pos, hit - pos);
      out += f + id_prefix + "-";
    }
    out.append(body, pos, std::string::npos);
    body = std::move(out);
  }
  return body;
}

namespace {

// "Вариант 7 · Иванов И. И. · ЭЛ-21", the parts that are given.
std::string WhoseName(const Whose& whose) {
  std::string name;
  for (const auto& part :
       {whose.variant.empty() ? "" : "Вариант " + whose.variant, whose.student, whose.group}) {
    if (part.empty()) continue;
    if (!name.empty()) name += " · ";
    name += part;
  }
  return name;
}

}  // namespace

std::string TitleBlock(const Whose& whose) {
  std::string t;
  // The table puts the variant last, unlike WhoseName, which begins with it. An empty part drops
  // both its heading and its cell.
  const std::pair<const char*, const std::string*> parts[] = {
      {"Студент", &whose.student}, {"Группа", &whose.group}, {"Вариант", &whose.variant}};
  for (const auto& [label, value] : parts) {
    if (!value->empty()) t += "<th>" + std::string(label) + "</th><td>" + Escape(*value) + "</td>";
  }
  return t.empty() ? "" : "<table class=\"whose\"><tr>" + t + "</tr></table>\n";
}

// The pictures must hold the two curves at 0 and 1, then two diagrams for each entry of beta_rows;
// the indices are not checked. Each entry of beta_rows must lie between 1 and the number of rows
// in the solution.
std::string HtmlReport(const Circuit& c, const Solution& s, const std::vector<int>& beta_rows,
                       const std::string& title, const std::vector<NamedSvg>& pictures,
                       const Whose& whose) {
  auto figure = [&pictures](size_t i, const char* css_class) {
    return Figure(pictures[i].svg, pictures[i].name, css_class);
  };
  std::string h = "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n";
  const std::string name = WhoseName(whose);
  h += "<title>" + Escape(name.empty() ? title : name + " — " + title) + "</title>\n<style>" +
       kStyle + WorkingStyle() + "</style>\n</head>\n<body>\n";
  h += "<section class=\"circuit\">\n" + TitleBlock(whose) + "<h1>" + Escape(title) + "</h1>\n";
  // The schematic is looked up by name, so a list without one just leaves the figure out.
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (pictures[i].name == "circuit") h += figure(i, "schematic");
  }
  h += InputTable(c) + ImpedanceTable(c, s) + "</section>\n";
  // The note on the angles under the first two tables, where there is room
  // for it; the balance fills the page of the other two.
  h += "<section class=\"tables\">\n<div class=\"pages\">\n" + PageTable(s, 0) + PageTable(s, 1) +
       "</div>\n<p>Углы ψ отсчитываются от ЭДС фазы A. Как на экране, угол показан равным 0, "
       "если обе составляющие вектора по модулю меньше 0,01, а также если вектор отстоит от "
       "положительного направления вещественной оси меньше чем на 0,573° (|Im/Re| < 0,01); "
       "точные модули и углы даёт вывод в формате JSON.</p>\n</section>\n";
  h += "<section class=\"tables\">\n<div class=\"pages\">\n" + PageTable(s, 2) + PageTable(s, 3) +
       "</div>\n" + BalanceTable(s) + "</section>\n";
  h += "<section class=\"curves\">\n<h2>Зависимости от коэффициента загрузки β</h2>\n";
  h += figure(0, "curve");
  h += figure(1, "curve");
  h += "</section>\n";
  for (size_t i = 0; i < beta_rows.size(); ++i) {
    const int k = beta_rows[i];
    // k counts from 1: rows is indexed from 0 and needs k − 1, while ZA is indexed by k itself.
    const std::string beta = BetaName(s.rows[static_cast<size_t>(k - 1)].beta);
    // At β → 0 the phase is open: its 1e11-ohm stand-in is no number to print.
    const std::string za = k == 1 ? "; Z<sub>A</sub> → ∞ (β → 0, фаза A разомкнута)"
                                  : "; Z<sub>A</sub> = " + Escape(Complex(s.ZA[k])) + " Ом";
    // The text in za already has its tags and an escaped number, so it is added raw; escaping it
    // here would print the tags.
    h += "<section class=\"diagrams\">\n<h2>Векторные диаграммы, β = " + Escape(beta) + za +
         "</h2>\n";
    // For the third load factor, i = 2, these are pictures 6 and 7.
    h += figure(2 + 2 * i, "diagram");  // as Pictures() orders them
    h += figure(3 + 2 * i, "diagram");
    h += "</section>\n";
  }
  // The working of the same load factors, a page each.
  for (const int k : beta_rows) {
    h += "<section class=\"working-page\">\n" + WorkingHtml(c, s, k) + "</section>\n";
  }
  return h + "</body>\n</html>\n";
}

}  // namespace report
