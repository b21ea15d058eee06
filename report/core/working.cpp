/*
 * Writes out the solution of one load factor step by step, as plain text or as HTML with MathML.
 * WorkingSteps builds the list of steps from the solver's kept state, StepLines breaks each step
 * into lines, and WorkingText and WorkingHtml print them. A formula is a Math that carries its
 * text and its markup side by side, with a level that decides where brackets go. Quantities the
 * solver does not keep are worked out again in single precision, in its own order of operations.
 * The Circuit must be the one the Solution was made from.
 */
#include "report/core/working.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "calc/complex_functions.h"
#include "model/circuit_data.h"
#include "report/core/balance.h"
#include "report/core/number_text.h"
#include "report/core/plot_style.h"
#include "report/draw/svg.h"

namespace report {
namespace {

// ---------------------------------------------------------------------
// Formulas, built once for both the text and the MathML.

Math Raw(const std::string& text, const std::string& ml, int level = 0) {
  // The level tells how loosely the expression binds: 0 for a single symbol, number or bracketed
  // group, 1 for a product or quotient. The markup goes in as given, so callers escape whatever is
  // not markup already.
  return {text, ml, level};
}

// A symbol with its subscript: Zф, UnN, Xc1.
Math Sym(const std::string& base, const std::string& sub = {}) {
  // The name is escaped for the markup alone; the plain text keeps it as it is, with the subscript
  // simply appended.
  const std::string b = "<mi>" + Escape(base) + "</mi>";
  if (sub.empty()) return Raw(base, b);
  return Raw(base + sub, "<msub>" + b + "<mi>" + Escape(sub) + "</mi></msub>");
}

Math Op(const char* op) {
  return Raw(std::string(" ") + op + " ", std::string("<mo>") + op + "</mo>");
}

// The level is the caller's word, not worked out from the parts: a wrong one loses brackets or
// adds needless ones wherever the result is nested.
Math Cat(const std::vector<Math>& parts, int level) {
  Math m;
  for (const Math& p : parts) {
    m.text += p.text;
    m.ml += p.ml;
  }
  m.level = level;
  return m;
}

// The result falls back to level 0, so it is not bracketed a second time.
Math Paren(const Math& m) {
  return Raw("(" + m.text + ")", "<mrow><mo>(</mo>" + m.ml + "<mo>)</mo></mrow>");
}

// Brackets where a product or a sum needs them.
Math Tight(const Math& m, int above) { return m.level > above ? Paren(m) : m; }

// Continues the scale of levels above products: a leading minus, then a sum. Tight compares them
// with >, so their order matters as well as their being distinct.
constexpr int kNegative = 2, kSum = 3;

// Factors above level 1 get brackets, so −2 times 3 + j4 reads (−2)·(3 + j4), while a chain of
// products stays bare.
Math Prod(const Math& a, const Math& b) {
  return Cat({Tight(a, 1), Raw("·", "<mo>·</mo>"), Tight(b, 1)}, 1);
}

// Brackets are needed just in the one-line text, where a/(b·c) would otherwise change its meaning;
// in the markup the fraction bar does the grouping. A numerator may keep a bare leading minus, but
// a denominator must be a single item.
Math Frac(const Math& n, const Math& d) {
  return Raw(Tight(n, kNegative).text + "/" + Tight(d, 0).text,
             "<mfrac><mrow>" + n.ml + "</mrow><mrow>" + d.ml + "</mrow></mfrac>", 1);
}

// Terms each with its sign, '+' or '-'; the first term's '+' is not
// written.
Math Sum(const std::vector<std::pair<char, Math>>& terms) {
  // Joins the terms with their signs and brackets those that bind too loosely. With '+' −3 first
  // and '+' −5 second the text is −3 + (−5).
  std::vector<Math> parts;
  for (size_t i = 0; i < terms.size(); ++i) {
    const auto& [sign, term] = terms[i];
    if (sign == '-') parts.push_back(i == 0 ? Raw("−", "<mo>−</mo>") : Op("−"));
    if (sign == '+' && i > 0) parts.push_back(Op("+"));
    // A leading minus needs no brackets; a complex number always has them.
    parts.push_back(Tight(term, i == 0 && sign == '+' ? kNegative : 1));
  }
  return Cat(parts, kSum);
}

Math Plus(const Math& a, const Math& b) { return Sum({{'+', a}, {'+', b}}); }
Math Minus(const Math& a, const Math& b) { return Sum({{'+', a}, {'-', b}}); }

// Ranked as a sum, so an equality placed inside a larger formula would be bracketed.
Math Equals(const Math& a, const Math& b) { return Cat({a, Op("="), b}, kSum); }

// ---------------------------------------------------------------------
// Numbers as an engineer writes them: four significant figures, powers of
// ten beyond a million or under a ten-thousandth.

Math Number(double v) {
  // Works on the magnitude and puts the sign on last, so −0 prints as 0. Both infinity and NaN
  // print as ∞.
  const bool negative = v < 0;
  const double a = std::fabs(v);
  std::string digits = "0", power;
  if (a > 0 && std::isfinite(a)) {
    // e is the decimal exponent of the first digit, and it sets the decimals: 12.3456 has e = 1
    // and gets two, 12.35; from a thousand up there are none, so 123456 is written whole.
    int e = static_cast<int>(std::floor(std::log10(a)));
    // Must come before the choice of notation: 999999.6 has e = 5 but rounds up to e = 6, and so
    // is written 1.000·10^6.
    if (std::round(a / std::pow(10.0, e - 3)) >= 10000) ++e;  // 9.9996 is 10.00
    char buf[48];
    if (e >= 6 || e <= -5) {
      std::snprintf(buf, sizeof buf, "%.3f", a / std::pow(10.0, e));
      power = std::to_string(e);
    } else {
      std::snprintf(buf, sizeof buf, "%.*f", e >= 3 ? 0 : 3 - e, a);
    }
    digits = buf;
  } else if (!std::isfinite(a)) {
    digits = "∞";
  }
  Math m = Raw(digits, "<mn>" + digits + "</mn>");
  if (!power.empty()) {
    // The exponent's sign is split off so that it can be written with the same minus character as
    // the rest of the formula.
    const bool down = power[0] == '-';
    const std::string p = down ? power.substr(1) : power;
    m = Raw(digits + "·10^" + (down ? "−" : "") + p,
            "<mn>" + digits + "</mn><mo>·</mo><msup><mn>10</mn><mrow>" +
                (down ? "<mo>−</mo>" : "") + "<mn>" + p + "</mn></mrow></msup>",
            1);
  }
  // A negative number ranks above a product, which is what makes Prod and later terms of Sum
  // bracket it.
  if (!negative) return m;
  return Raw("−" + m.text, "<mrow><mo>−</mo>" + m.ml + "</mrow>", kNegative);
}

// A value as entered: the shortest text of its float.
Math Entered(float v) {
  const std::string t = FloatText(v);
  return Raw(t, "<mn>" + t + "</mn>");
}

// Takes the magnitude alone; the sign is left to the caller, who writes it as the operator between
// the parts.
Math Imaginary(double im) {
  const Math mag = Number(std::fabs(im));
  return Raw("j" + mag.text, "<mi>j</mi>" + mag.ml, 1);
}

// a + jb; a part that is exactly 0 is left out.
Math Algebraic(Phasor z) {
  // Zero itself ends here and prints as 0. Otherwise 3 − j4 goes to Sum as '+' 3 and '-' j4,
  // giving 3 − j4 and not 3 + (−j4).
  if (z.imag() == 0) return Number(z.real());
  if (z.real() == 0) {
    const Math j = Imaginary(z.imag());
    return z.imag() < 0 ? Raw("−" + j.text, "<mrow><mo>−</mo>" + j.ml + "</mrow>", kNegative) : j;
  }
  return Sum({{'+', Number(z.real())}, {z.imag() < 0 ? '-' : '+', Imaginary(z.imag())}});
}

// Ranked as a product, so it needs no brackets as a factor. Magnitude and angle are each rounded
// by Number.
Math PolarForm(const Polar& p) {
  const Math m = Number(p.magnitude), a = Number(p.degrees);
  return Raw(m.text + "∠" + a.text + "°", m.ml + "<mo>∠</mo>" + a.ml + "<mo>°</mo>", 1);
}

Math Unit(const Math& m, const std::string& unit) {
  if (unit.empty()) return m;
  return Raw(m.text + " " + unit,
             m.ml + "<mspace width=\"0.25em\"/><mtext>" + Escape(unit) + "</mtext>", m.level);
}

Polar PolarOf(Phasor z) {
  // An exact zero is given the angle 0, since std::arg of a zero depends on the signs of its parts
  // and can come out as 180°.
  return {std::abs(z), z == Phasor{} ? 0.0 : std::arg(z) * 180 / 3.14159265358979323846};
}

// ---------------------------------------------------------------------
// Single precision as the solver does it, for what it computes but does
// not keep.

Phasor P(const calc::Complex& c) { return {c.re, c.im}; }

// Uses the solver's own division functions, one for each part, so that the result matches the
// solver's to the last bit; std::complex could round differently.
calc::Complex Reciprocal(const calc::Complex& z) {
  return {calc::FNCdivRe(1, 0, z.re, z.im), calc::FNCdivIm(1, 0, z.re, z.im)};
}

calc::Complex Quotient(const calc::Complex& a, const calc::Complex& b) {
  return {calc::FNCdivRe(a.re, a.im, b.re, b.im), calc::FNCdivIm(a.re, a.im, b.re, b.im)};
}

calc::Complex Times(const calc::Complex& a, const calc::Complex& b) {
  return {calc::FNCmulRe(a.re, a.im, b.re, b.im), calc::FNCmulIm(a.re, a.im, b.re, b.im)};
}

// Each part is added in double and narrowed to float once, so a chain of these calls rounds after
// every addition and its order counts.
calc::Complex Plus(const calc::Complex& a, const calc::Complex& b) {
  return {static_cast<float>(double{a.re} + b.re), static_cast<float>(double{a.im} + b.im)};
}

// The difference a − b, rounded in the same way; it is not a comparison.
calc::Complex Less(const calc::Complex& a, const calc::Complex& b) {
  return {static_cast<float>(double{a.re} - b.re), static_cast<float>(double{a.im} - b.im)};
}

// ---------------------------------------------------------------------

size_t Chars(const std::string& text) {
  // Counts letters, not bytes, by skipping UTF-8 continuation bytes: "Zф" is three bytes but
  // counts as 2. Line widths rest on this, as the text is largely Cyrillic.
  size_t n = 0;
  for (unsigned char ch : text) n += (ch & 0xC0) != 0x80;
  return n;
}

// Appends steps to the caller's vector, stamping each with the group set last, so group must be
// called before the first step of a section. The reference each method returns points into that
// vector and holds until the next step is added: set a note at once and do not keep the reference.
// The vector must outlive the list.
class StepList {
 public:
  explicit StepList(std::vector<WorkingStep>& out) : out_(out) {}
  void group(const std::string& g) { group_ = g; }
  WorkingStep& add(const Math& lhs, const Math& formula, const Math& numbers,
                   const std::string& unit) {
    WorkingStep s;
    s.group = group_;
    s.lhs = lhs;
    s.formula = formula;
    s.numbers = numbers;
    s.unit = unit;
    out_.push_back(s);
    return out_.back();
  }
  // A step whose result is `v`, its polar form computed from it.
  WorkingStep& value(const Math& lhs, const Math& formula, const Math& numbers, Phasor v,
                     const std::string& unit) {
    // The step's value is left unset by add alone; setting it here is what makes StepLines print a
    // result.
    WorkingStep& s = add(lhs, formula, numbers, unit);
    s.value = v;
    s.polar = PolarOf(v);
    return s;
  }
  // A quantity of the tables, its polar form exactly as they hold it.
  WorkingStep& tabled(const Math& lhs, const Math& formula, const Math& numbers, Phasor v,
                      const std::string& unit, const model::ResultTable& table, int q, int k) {
    WorkingStep& s = value(lhs, formula, numbers, v, unit);
    // Replaces the polar form just computed with the table's magnitude at q and angle in degrees
    // at q + 1, so that the working shows the very numbers of the tables even where they differ
    // from the phasor's own.
    s.polar = {table[static_cast<size_t>(q)][static_cast<size_t>(k)],
               table[static_cast<size_t>(q) + 1][static_cast<size_t>(k)]};
    s.tabled = true;
    return s;
  }

 private:
  std::vector<WorkingStep>& out_;
  std::string group_;
};

const char* const kOhm = "Ом";
const char* const kSiemens = "См";
const char* const kVolt = "В";
const char* const kAmpere = "А";

// Z = R + Rвн + tgδ·Xc + j(XL − Xc) of branch `n`, with the values entered.
void BranchStep(StepList& steps, const char* n, const std::array<float, 4>& z,
                const calc::Complex& v) {
  // Adds the step for one branch: its symbols, then the same formula with the entered numbers,
  // then the impedance the solver kept.
  const Math lhs = Sym("Z", n);
  if (IsAbsent(z)) {
    // Without a value this step prints as the symbol and its note alone.
    steps.add(lhs, {}, {}, kOhm).note = "ветвь отсутствует: все её элементы равны 0, это разрыв";
    return;
  }
  const std::string s = n;
  // One builder serves both the symbols and the numbers, so the two forms cannot differ in shape.
  auto formula = [](const Math& r, const Math& rint, const Math& tg, const Math& xc,
                    const Math& xl) {
    const Math im = Cat({Raw("j", "<mi>j</mi>"), Paren(Minus(xl, xc))}, 1);
    return Sum({{'+', r}, {'+', rint}, {'+', Prod(tg, xc)}, {'+', im}});
  };
  const Math tg = Raw("tgδ", "<mi>tg</mi><mi>δ</mi>");
  // The formula takes R, Rвн, tgδ, Xc, XL, but the array holds R, Xc, XL, Rвн, hence the indices
  // 0, 3, 1, 2 below.
  steps.value(
      lhs, formula(Sym("R", s), Sym("R", "вн" + s), tg, Sym("X", "c" + s), Sym("X", "L" + s)),
      formula(Entered(z[0]), Entered(z[3]), Entered(static_cast<float>(model::CAP_LOSS_TANGENT)),
              Entered(z[1]), Entered(z[2])),
      P(v), kOhm);
}

// The power balance: the sources' power against what the loads and the
// wires take, and how closely they agree.
void BalanceSteps(StepList& steps, const Solution& s, int k) {
  // Adds the three balance steps: the sources' power as the sum of E·I*, the power taken as the
  // sum of |I|²·Z over the line wires, loads and neutral wire, and their relative difference. The
  // figures come from BalanceOf; the formulas here are just for show and must be kept in agreement
  // with it.
  const Math ea = Sym("E", "A"), eb = Sym("E", "B"), ec = Sym("E", "C");
  const Math ia = Sym("I", "A"), ib = Sym("I", "B"), ic = Sym("I", "C"), in = Sym("I", "N");
  const Math za = Sym("Z", "A"), zb = Sym("Z", "B"), zc = Sym("Z", "C"), zl = Sym("Z", "л"),
             zn = Sym("Z", "N");
  steps.group("Баланс мощностей");
  const PowerBalance b = BalanceOf(s, k);
  auto star = [](const Math& m) {
    return Raw(m.text + "*", "<msup>" + m.ml + "<mo>*</mo></msup>");
  };
  auto square = [](const Math& m) {
    return Raw("|" + m.text + "|²",
               "<msup><mrow><mo>|</mo>" + m.ml + "<mo>|</mo></mrow><mn>2</mn></msup>");
  };
  WorkingStep& sources = steps.value(
      Sym("S", "ист"),
      Sum({{'+', Prod(ea, star(ia))}, {'+', Prod(eb, star(ib))}, {'+', Prod(ec, star(ic))}}), {},
      {b.sources_P, b.sources_Q}, "В·А");
  // The note is set before the next step is added, as that may move the vector's elements and
  // leave this reference dangling.
  sources.note =
      "P = " + Number(b.sources_P).text + " Вт, Q = " + Number(b.sources_Q).text + " вар";
  WorkingStep& loads = steps.value(Sym("S", "потр"),
                                   Sum({{'+', Prod(square(ia), Plus(zl, za))},
                                        {'+', Prod(square(ib), Plus(zl, zb))},
                                        {'+', Prod(square(ic), Plus(zl, zc))},
                                        {'+', Prod(square(in), zn)}}),
                                   {}, {b.loads_P, b.loads_Q}, "В·А");
  loads.note = "P = " + Number(b.loads_P).text + " Вт, Q = " + Number(b.loads_Q).text +
               " вар; IN — из таблиц";
  const Math si = Sym("S", "ист"), sp = Sym("S", "потр");
  auto modulus = [](const Math& m) {
    return Raw("|" + m.text + "|", "<mrow><mo>|</mo>" + m.ml + "<mo>|</mo></mrow>");
  };
  // A plain ratio: the value is filled in by hand and the unit left empty, which tells StepLines
  // to write no polar form.
  WorkingStep& delta = steps.add(Raw("δS", "<mi>δ</mi><mi>S</mi>"),
                                 Frac(modulus(Minus(si, sp)), modulus(si)), {}, "");
  delta.value = Phasor{b.relative_difference, 0};
  delta.note = b.relative_difference < kBalanceLimit
                   ? "баланс сходится в пределах одинарной точности"
                   : "баланс не сходится";
}

}  // namespace

// Builds the steps in the order of the hand calculation: impedances, admittances, neutral shift,
// phase currents and voltages, neutral current, balance. Displayed results come from the solver's
// kept state where it has them. For an open phase A its terms drop out of the formulas and it gets
// notes in place of numbers. k runs from 1.
std::vector<WorkingStep> WorkingSteps(const Circuit& circuit, const Solution& s, int k) {
  // states is indexed from 0 and beta from 1, so factor 3 is states[2] but beta[3].
  const calc::SolverState& st = s.states[static_cast<size_t>(k - 1)];
  const bool open = s.beta[static_cast<size_t>(k)] < 1e-6f;  // the open phase's stand-in
  std::vector<WorkingStep> out;
  StepList steps(out);
  auto A = [](const calc::Complex& c) { return Algebraic(P(c)); };

  steps.group("Сопротивления нагрузки (конденсатор с потерями: R + tgδ·Xc)");
  BranchStep(steps, "1", circuit.z1, st.Z1);
  BranchStep(steps, "2", circuit.z2, st.Z2);
  const Math zf = Sym("Z", "ф"), z1 = Sym("Z", "1"), z2 = Sym("Z", "2");
  const bool absent1 = IsAbsent(circuit.z1), absent2 = IsAbsent(circuit.z2);
  // With a branch absent there is no product over sum to write: the phase is just the other
  // branch.
  if (absent1 || absent2) {
    steps.value(zf, absent1 ? z2 : z1, {}, P(st.Zp), kOhm).note =
        std::string("ветвь ") + (absent1 ? "Z1" : "Z2") +
        " отсутствует, фаза — одна оставшаяся ветвь";
  } else {
    steps.value(zf, Frac(Prod(z1, z2), Plus(z1, z2)),
                Frac(Prod(A(st.Z1), A(st.Z2)), Plus(A(st.Z1), A(st.Z2))), P(st.Zp), kOhm);
  }
  const Math beta = Raw("β", "<mi>β</mi>");
  const Math za = Sym("Z", "A"), zb = Sym("Z", "B"), zc = Sym("Z", "C"), zl = Sym("Z", "л"),
             zn = Sym("Z", "N");
  // The solver keeps Zл + ZA; phase A's load alone is that less the line,
  // as the solver itself finds it.
  const calc::Complex za_load = Less(st.ZA, st.Zline);
  // The kept ZA is finite but enormous here, so no number is shown for it.
  if (open) {
    steps.add(za, Frac(zf, beta), {}, kOhm).note =
        "β → 0 (в программе 1e-10): фаза A разомкнута, ZA → ∞";
  } else {
    // With Zф = 10 and β = 0.5 this reads 10/0.5 = 20. The result is the solver's sum less the
    // line wire, so its last digits may differ slightly from the quotient written.
    steps.value(za, Frac(zf, beta), Frac(A(st.Zp), Entered(s.beta[static_cast<size_t>(k)])),
                P(za_load), kOhm);
  }
  steps.value(Equals(zb, zc), zf, {}, P(st.Zp), kOhm);

  steps.group("Проводимости фаз с линейным проводом и нейтрального провода");
  const Math one = Raw("1", "<mn>1</mn>");
  const Math ya = Sym("Y", "A"), yb = Sym("Y", "B"), yc = Sym("Y", "C"), yn = Sym("Y", "N");
  // Zero is for display; the denominator further down still uses the real reciprocal, tiny as it
  // is, because the solver's sum has it.
  const calc::Complex y_a = open ? calc::Complex{} : Reciprocal(st.ZA);
  // The kept ZB already includes the line wire, so this is the admittance of the whole path.
  // Phases B and C share it.
  const calc::Complex y_b = Reciprocal(st.ZB), y_n = Reciprocal(st.Zn);
  const char* const kKept =
      "проводимостей программа не хранит: они вычислены здесь в той же одинарной точности "
      "из хранимых ею Zл + Zk и ZN";
  if (open) {
    steps.add(ya, Frac(one, Plus(zl, za)), {}, kSiemens).note =
        "фаза A разомкнута: YA = 0; " + std::string(kKept);
  } else {
    steps
        .value(ya, Frac(one, Plus(zl, za)), Frac(one, Plus(A(st.Zline), A(za_load))), P(y_a),
               kSiemens)
        .note = kKept;
  }
  steps.value(Equals(yb, yc), Frac(one, Plus(zl, zb)), Frac(one, Plus(A(st.Zline), A(st.Zp))),
              P(y_b), kSiemens);
  steps.value(yn, Frac(one, zn), Frac(one, A(st.Zn)), P(y_n), kSiemens);

  steps.group("Смещение нейтрали (метод двух узлов)");
  const Math e = Sym("E"), ea = Sym("E", "A"), eb = Sym("E", "B"), ec = Sym("E", "C");
  const Math emf = Entered(circuit.emf);
  // E·e^(∓j120°)
  auto turn = [](const Math& m, bool back) {
    return Cat({Tight(m, 0),
                Raw(std::string("·e^(") + (back ? "−" : "") + "j120°)",
                    std::string("<mo>·</mo><msup><mi>e</mi><mrow>") + (back ? "<mo>−</mo>" : "") +
                        "<mi>j</mi><mn>120</mn><mo>°</mo></mrow></msup>")},
               1);
  };
  steps.value(ea, e, {}, P(st.EA), kVolt);
  steps.value(eb, turn(e, true), turn(emf, true), P(st.EB), kVolt);
  steps.value(ec, turn(e, false), turn(emf, false), P(st.EC), kVolt);
  // The solver sums E/(Zл + Z), the same as E·Y, and YA + 2·YB + YN: so
  // do these, to its last bit.
  const calc::Complex ey_a = Quotient(st.EA, st.ZA), ey_b = Quotient(st.EB, st.ZB),
                      ey_c = Quotient(st.EC, st.ZB);
  // Doubled in double and narrowed again, standing for YB + YC, which are equal.
  const calc::Complex twice = {static_cast<float>(2 * double{y_b.re}),
                               static_cast<float>(2 * double{y_b.im})};
  // Numerator and denominator, each as symbols and as numbers. Phase A's term must be left out of
  // all four together, or the symbols would no longer match the numbers.
  std::vector<std::pair<char, Math>> num_f, num_n, den_f, den_n;
  if (!open) {
    num_f.push_back({'+', Prod(ea, ya)});
    num_n.push_back({'+', A(ey_a)});
    den_f.push_back({'+', ya});
    den_n.push_back({'+', A(y_a)});
  }
  num_f.insert(num_f.end(), {{'+', Prod(eb, yb)}, {'+', Prod(ec, yc)}});
  num_n.insert(num_n.end(), {{'+', A(ey_b)}, {'+', A(ey_c)}});
  den_f.insert(den_f.end(), {{'+', yb}, {'+', yc}, {'+', yn}});
  // The symbols list YB and YC apart, while the numbers write 2·YB, as the sum is really taken.
  den_n.insert(den_n.end(), {{'+', Prod(Raw("2", "<mn>2</mn>"), A(y_b))}, {'+', A(y_n)}});
  // The nesting fixes the order, A with B and then C: single-precision addition is not
  // associative, so another order could change the last bit. Phase A's minute term stays in even
  // when it is not displayed.
  const calc::Complex num = Plus(ey_c, Plus(ey_b, ey_a));
  const calc::Complex den = Plus(y_n, Plus(twice, open ? Reciprocal(st.ZA) : y_a));
  steps.value(Sum(num_f), {}, Sum(num_n), P(num), "А").note =
      open ? "фаза A разомкнута: её слагаемых нет" : "";
  steps.value(Sum(den_f), {}, Sum(den_n), P(den), kSiemens);
  const Math unn = Sym("U", "nN");
  // The quotient is written from the sums above, but the result shown is the solver's own UnN,
  // with its polar form from the table.
  steps.tabled(unn, Frac(Sum(num_f), Sum(den_f)), Frac(A(num), A(den)), P(st.UnN), kVolt, s.U,
               model::Q_NEUTRAL, k);

  steps.group("Токи и напряжения фаз");
  const Math ia = Sym("I", "A"), ib = Sym("I", "B"), ic = Sym("I", "C"), in = Sym("I", "N");
  if (open) {
    steps.add(ia, {}, {}, kAmpere).note = "фаза A разомкнута: IA = 0";
  } else {
    steps.tabled(ia, Prod(Minus(ea, unn), ya), Prod(Minus(A(st.EA), A(st.UnN)), A(y_a)), P(st.IA),
                 kAmpere, s.I, model::Q_PHASE_A, k);
  }
  // The current follows from the voltage left across the whole path, E − UnN, times the admittance
  // that includes the line wire.
  steps.tabled(ib, Prod(Minus(eb, unn), yb), Prod(Minus(A(st.EB), A(st.UnN)), A(y_b)), P(st.IB),
               kAmpere, s.I, model::Q_PHASE_B, k);
  steps.tabled(ic, Prod(Minus(ec, unn), yc), Prod(Minus(A(st.EC), A(st.UnN)), A(y_b)), P(st.IC),
               kAmpere, s.I, model::Q_PHASE_C, k);
  const Math ua = Sym("U", "A"), ub = Sym("U", "B"), uc = Sym("U", "C");
  // With phase A open, I·Z would be zero times infinity, so its voltage is taken from the EMF and
  // the neutral shift instead.
  if (open) {
    steps
        .tabled(ua, Minus(ea, unn), Minus(A(st.EA), A(st.UnN)), P(st.UA), kVolt, s.U,
                model::Q_PHASE_A, k)
        .note = "тока в фазе A нет: на разрыве всё напряжение EA − UnN";
  } else {
    steps.tabled(ua, Prod(ia, za), Prod(A(st.IA), A(za_load)), P(st.UA), kVolt, s.U,
                 model::Q_PHASE_A, k);
  }
  // Here the impedance is the load's alone, Zp; using the kept ZB would add the drop in the line
  // wire to the load's voltage.
  steps.tabled(ub, Prod(ib, zb), Prod(A(st.IB), A(st.Zp)), P(st.UB), kVolt, s.U, model::Q_PHASE_B,
               k);
  steps.tabled(uc, Prod(ic, zc), Prod(A(st.IC), A(st.Zp)), P(st.UC), kVolt, s.U, model::Q_PHASE_C,
               k);

  steps.group("Ток нейтрального провода и проверка");
  // A second route to IN, through the neutral wire, to be compared with the sum of the line
  // currents that the solver keeps.
  const calc::Complex in_wire = Times(st.UnN, y_n);
  steps.value(in, Prod(unn, yn), Prod(A(st.UnN), A(y_n)), P(in_wire), kAmpere);
  std::vector<std::pair<char, Math>> sum_f, sum_n;
  if (!open) {
    sum_f.push_back({'+', ia});
    sum_n.push_back({'+', A(st.IA)});
  }
  sum_f.insert(sum_f.end(), {{'+', ib}, {'+', ic}});
  sum_n.insert(sum_n.end(), {{'+', A(st.IB)}, {'+', A(st.IC)}});
  // gap is the distance between the two results for IN, and size the largest line current. Without
  // any current size is 0, and the ratio is left out of the note rather than divided by zero.
  const double gap = std::abs(P(st.IN) - P(in_wire));
  const double size = std::max({std::abs(P(st.IA)), std::abs(P(st.IB)), std::abs(P(st.IC))});
  WorkingStep& check =
      steps.tabled(Sum(sum_f), {}, Sum(sum_n), P(st.IN), kAmpere, s.I, model::Q_NEUTRAL, k);
  check.note = "= IN: расхождение с UnN·YN " + Number(gap).text + " А" +
               (size > 0 ? " (" + Number(gap / size).text + " от наибольшего линейного тока)"
                         : std::string()) +
               "; в таблицах IN — сумма линейных токов";

  BalanceSteps(steps, s, k);
  return out;
}

// Lays out a step as the parts of one chain of equalities: symbol, formula, numbers, result, polar
// form, the empty ones skipped. Lines fill greedily and break just between parts, so a part longer
// than the width stands whole on its own line. The equals signs are left to the callers.
std::vector<std::vector<Math>> StepLines(const WorkingStep& step, size_t width) {
  std::vector<Math> parts = {step.lhs};
  if (!step.formula.text.empty()) parts.push_back(step.formula);
  if (!step.numbers.text.empty()) parts.push_back(step.numbers);
  // Tests whether a result was set, not whether it is zero: a computed 0 is still printed.
  if (step.value) {
    parts.push_back(Unit(Algebraic(*step.value), step.unit));
    // Powers and the balance's ratio have no polar form worth writing.
    if (step.unit != "В·А" && !step.unit.empty())
      parts.push_back(Unit(PolarForm(step.polar), step.unit));
  }
  std::vector<std::vector<Math>> lines(1);
  size_t used = 0;
  for (const Math& p : parts) {
    // The 3 stands for " = ". At width 76 with 60 used, a part of 20 letters would reach 83, so it
    // opens a new line, which then counts 4 + 23 = 27.
    const size_t n = Chars(p.text) + 3;
    if (!lines.back().empty() && used + n > width) {
      lines.emplace_back();
      used = 4;
    }
    lines.back().push_back(p);
    used += n;
  }
  return lines;
}

// These two give other drawings and texts the same rounding and notation as the working.
std::string AlgebraicText(Phasor z) { return Algebraic(z).text; }
std::string PolarText(Phasor z) { return PolarForm(PolarOf(z)).text; }

std::string WorkingTitle(const Solution& s, int k) {
  return "Ход решения, β = " + BetaName(s.rows[static_cast<size_t>(k - 1)].beta);
}

std::string WorkingGiven(const Circuit& c) {
  // Writes the wire's values as entered, both parts even when one is 0, unlike Algebraic, which
  // rounds and drops a zero part.
  auto wire = [](const std::array<float, 2>& w) {
    return FloatText(w[0]) + " + j" + FloatText(w[1]) + " Ом";
  };
  return "Дано: E = " + FloatText(c.emf) + " В; Zл = " + wire(c.line) +
         "; ZN = " + wire(c.neutral) +
         "; tgδ = " + FloatText(static_cast<float>(model::CAP_LOSS_TANGENT));
}

namespace {
constexpr size_t kTextWidth = 78;
constexpr const char* kFigures =
    "Результаты — четыре значащие цифры, в алгебраической и полярной форме";
// A line of the page at 9 points holds more than one of the terminal.
constexpr size_t kPageWidth = 110;
}  // namespace

namespace {

// A note in brackets under its step, its words wrapped to the width.
std::string NoteLines(const std::string& note) {
  // Gathers letters into words and places each with flush, which starts a new line when the word
  // would pass kTextWidth. Later lines are indented one more space, to stand under the text after
  // the opening bracket.
  const std::string indent = "      ";
  std::string out, line = indent + "(";
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    // The second test recognises a line that has no word yet, so a word too long for any line does
    // not leave an empty one before it.
    if (Chars(line) + Chars(word) + 1 > kTextWidth && Chars(line) > indent.size() + 1) {
      out += line + "\n";
      line = indent + " ";
    } else if (line.back() != '(') {
      line += ' ';
    }
    line += word;
    word.clear();
  };
  // The added space flushes the last word. Going byte by byte cannot split a Cyrillic letter, as
  // no byte of a multi-byte UTF-8 character equals a space.
  for (const char ch : note + " ") {
    if (ch == ' ') {
      flush();
    } else {
      word += ch;
    }
  }
  return out + line + ")\n";
}

// A step of nothing but what it names and why: "Z2: ветвь отсутствует".
bool OnlyNote(const WorkingStep& step) {
  // The value must be tested too: a step may have a result without any formula or numbers written.
  return step.formula.text.empty() && step.numbers.text.empty() && !step.value;
}

}  // namespace

// Prints the steps for the terminal. A heading with the next number appears whenever the group's
// name changes, so steps of one group have to stand together.
std::string WorkingText(const Circuit& circuit, const Solution& s, int k) {
  std::string out = WorkingTitle(s, k) + "\n" + WorkingGiven(circuit) + "\n" + kFigures + "\n";
  std::string group;
  int number = 0;
  for (const WorkingStep& step : WorkingSteps(circuit, s, k)) {
    if (step.group != group) {
      group = step.group;
      out += "\n" + std::to_string(++number) + ". " + group + "\n";
    }
    if (OnlyNote(step)) {
      out += "  " + step.lhs.text + ": " + step.note + "\n";
      continue;
    }
    // Two less than the text width, for the indent of the first line.
    const auto lines = StepLines(step, kTextWidth - 2);
    for (size_t l = 0; l < lines.size(); ++l) {
      // A continued line opens with the equals sign that joins it to the line before.
      std::string line = l == 0 ? "  " : "      = ";
      for (size_t p = 0; p < lines[l].size(); ++p) line += (p > 0 ? " = " : "") + lines[l][p].text;
      out += line + "\n";
    }
    if (!step.note.empty()) out += NoteLines(step.note);
  }
  return out;
}

// The same walk as WorkingText, for the page. Titles and notes are plain text and pass through
// Escape, whereas the formulas are ready markup and must not, or their tags would show as text.
std::string WorkingHtml(const Circuit& circuit, const Solution& s, int k) {
  std::string h = "<div class=\"working\" data-beta=\"" +
                  Escape(BetaName(s.rows[static_cast<size_t>(k - 1)].beta)) + "\">\n<h2>" +
                  Escape(WorkingTitle(s, k)) + "</h2>\n<p class=\"given\">" +
                  Escape(WorkingGiven(circuit)) + "; " + kFigures + "</p>\n";
  std::string group;
  int number = 0;
  for (const WorkingStep& step : WorkingSteps(circuit, s, k)) {
    if (step.group != group) {
      group = step.group;
      h += "<h3>" + std::to_string(++number) + ". " + Escape(group) + "</h3>\n";
    }
    h += "<div class=\"step\">";
    if (OnlyNote(step)) {
      h += "<p><math>" + step.lhs.ml + "</math>: " + Escape(step.note) + "</p></div>\n";
      continue;
    }
    const auto lines = StepLines(step, kPageWidth);
    for (size_t l = 0; l < lines.size(); ++l) {
      // Inline in a line of its own, so that it starts at the left as
      // text does; displaystyle keeps the fractions full size.
      h += std::string("<div class=\"line") + (l > 0 ? " more" : "") +
           "\"><math displaystyle=\"true\"><mrow>";
      // Every part but the step's very first has an equals sign before it, so a continued line
      // begins with one.
      for (size_t p = 0; p < lines[l].size(); ++p)
        h += (p > 0 || l > 0 ? "<mo>=</mo>" : "") + lines[l][p].ml;
      h += "</mrow></math></div>";
    }
    if (!step.note.empty()) h += "<p class=\"note\">" + Escape(step.note) + "</p>";
    h += "</div>\n";
  }
  return h + "</div>\n";
}

// Styles for the classes WorkingHtml writes, each rule kept under .working so as not to touch the
// rest of the page. A step is not split between printed pages. The note's margin needs its
// !important because the rule for paragraphs in a step is more specific and would set it to 0.
const char* WorkingStyle() {
  return R"(
.working h2 { font-size: 12pt; margin: 0 0 1mm; }
.working h3 { font-size: 9pt; margin: 1.5mm 0 0.3mm; }
.working .given { margin: 0 0 0.5mm; }
.working .step { margin: 0 0 0.4mm 3mm; break-inside: avoid; page-break-inside: avoid; }
.working .step p { margin: 0; }
.working .line { margin: 0; line-height: 1.25; }
.working .line.more { padding-left: 8mm; }
.working math { font-size: 9pt; math-style: normal; }
.working .note { font-size: 7.5pt; margin: 0 0 0 8mm !important; font-style: italic; }
)";
}

}  // namespace report
