/*
 * Draws the circuit as one SVG from fixed coordinates. CircuitSchematic lays down the buses of the
 * two star points, calls Phase for each of the three phases, then adds the nodes, the neutral wire
 * and the lines of values beneath. The EMF and wire values come from the Circuit but the branch
 * impedances from the Solution, so the two must belong together. The Solution needs at least one
 * row, as the picture's description takes its words from the first.
 */
#include "report/core/schematic.h"

#include <array>

#include "model/circuit_data.h"
#include "report/core/number_text.h"
#include "report/core/working.h"
#include "report/draw/svg.h"
#include "report/draw/symbols.h"

namespace report {
namespace {

// The coordinates below are in these units: the phases sit 80 apart, the neutral wire 90 under the
// last of them, and the four value lines at 422 to 488 still fit above 520.
constexpr double kWidth = 760, kHeight = 520;
constexpr double kSourceBus = 50, kLoadBus = 640;  // the star points N and n
constexpr double kSourceX = 110, kLineX = 230, kCurrentX = 365;
constexpr double kSplitX = 420, kBranchX = 495, kJoinX = 570;
constexpr double kNeutralY = 340;
constexpr std::array<double, 3> kPhaseY = {90, 170, 250};
constexpr std::array<const char*, 3> kPhase = {"A", "B", "C"};
constexpr double kBranchGap = 15;  // of each branch from its phase's wire

std::string Ohms(Phasor z) { return AlgebraicText(z) + " Ом"; }

std::string WireText(const std::array<float, 2>& w) { return Ohms({w[0], w[1]}); }

// A branch's elements as entered and what the program makes of them: the
// capacitor's loss resistance tgδ·Xc in series.
std::string BranchText(const char* name, const std::array<float, 4>& z, Phasor value) {
  if (IsAbsent(z)) return std::string("Ветвь ") + name + " отсутствует (разрыв) и не показана";
  const float tg = static_cast<float>(model::CAP_LOSS_TANGENT);
  // The product is taken from the constant itself and narrowed once at the end; multiplying the
  // already narrowed tg could change the last digit shown.
  return std::string("Ветвь ") + name + " — R = " + FloatText(z[0]) + ", X_C = " + FloatText(z[1]) +
         ", X_L = " + FloatText(z[2]) + ", R_вн = " + FloatText(z[3]) +
         " Ом; потери конденсатора tgδ·X_C = " + FloatText(tg) + "·" + FloatText(z[1]) + " = " +
         FloatText(static_cast<float>(model::CAP_LOSS_TANGENT * z[1])) + " Ом; " + name + " = " +
         Ohms(value);
}

// Draws phase p from the source bus to the load bus at its own height, the load's form depending
// on which branches are present. With both absent nothing joins kSplitX to kJoinX, so the wire
// shows a gap there.
void Phase(Svg& svg, size_t p, const Circuit& c, const Solution& s) {
  const double y = kPhaseY[p];
  const std::string ph = kPhase[p];
  const std::array<std::string, 3> emf = {"E_A = " + FloatText(c.emf) + " В",
                                          "E_B = " + FloatText(c.emf) + "∠−120° В",
                                          "E_C = " + FloatText(c.emf) + "∠120° В"};
  svg.begin_group("source-" + ph, "data-emf=\"" + Escape(emf[p]) + "\"");
  // The wire stops 16 short of the source's centre and resumes 16 past it, the size given to
  // EmfSource, so it does not cross the symbol.
  svg.line(kSourceBus, y, kSourceX - 16, y, kWire);
  EmfSource(svg, kSourceX, y, 16);
  svg.label(kSourceX, y + 33, emf[p], 12, "middle");
  svg.end_group();

  svg.begin_group("line-" + ph, "data-z=\"" + Escape(WireText(c.line)) + "\"");
  svg.line(kSourceX + 16, y, kSplitX, y, kWire);
  ImpedanceBox(svg, kLineX, y, 56, 16);
  svg.label(kLineX, y - 14, "Z_л = " + WireText(c.line), 12, "middle");
  svg.end_group();

  svg.begin_group("current-I" + ph);
  CurrentHead(svg, kCurrentX, y, true);
  svg.label(kCurrentX, y - 10, "I_" + ph, 13, "middle", "font-style=\"italic\"");
  svg.end_group();

  // The phase load: the branches there are, side by side.
  const bool z1 = !IsAbsent(c.z1), z2 = !IsAbsent(c.z2);
  const bool both = z1 && z2;
  svg.begin_group("load-" + ph, std::string("data-load=\"") + (p == 0 ? "Zф/β" : "Zф") + "\"");
  // With two branches the upper one lies 15 above the wire, so the label rises with it: 32 above y
  // instead of 17.
  svg.label(kBranchX, y - (both ? kBranchGap : 0) - 17, p == 0 ? "Z_ф / β" : "Z_ф", 12, "middle",
            "font-weight=\"bold\"");
  // The uprights and dots mark a real fork; a lone branch lies on the phase's own wire.
  if (both) {
    svg.line(kSplitX, y - kBranchGap, kSplitX, y + kBranchGap, kWire);
    svg.line(kJoinX, y - kBranchGap, kJoinX, y + kBranchGap, kWire);
    Junction(svg, kSplitX, y);
    Junction(svg, kJoinX, y);
  }
  int drawn = 0;
  for (int b = 0; b < 2; ++b) {
    if (!(b == 0 ? z1 : z2)) continue;
    // drawn advances just when both branches exist: Z1 then takes y − 15 and Z2 y + 15, in phase A
    // 75 and 105.
    const double by = both ? y + (drawn++ == 0 ? -kBranchGap : kBranchGap) : y;
    const std::string name = b == 0 ? "Z1" : "Z2";
    std::string id = "load-";
    id += ph;
    id += "-";
    id += name;
    // Phase A's boxes too carry the undivided Z1 and Z2; the division by β is told by the group's
    // label.
    svg.begin_group(id, "data-z=\"" + Escape(Ohms(b == 0 ? s.Z1 : s.Z2)) + "\"");
    svg.line(kSplitX, by, kJoinX, by, kWire);
    ImpedanceBox(svg, kBranchX, by, 56, 13);
    svg.label(kBranchX, by + 4, std::string("Z_") + (b == 0 ? "1" : "2"), 10.5, "middle");
    svg.end_group();
  }
  svg.line(kJoinX, y, kLoadBus, y, kWire);
  svg.end_group();
}

}  // namespace

std::string CircuitSchematic(const Circuit& c, const Solution& s) {
  Svg svg(kWidth, kHeight);
  svg.describe("Схема цепи",
               "Три источника ЭДС звездой с общей точкой N, три линейных провода Zл, нейтральный "
               "провод ZN и нагрузка звездой с общей точкой n: в каждой фазе ветви Z1 и Z2 "
               "параллельно, в фазе A — Zф/β. " +
                   s.rows.front().circuit);
  svg.text(kWidth / 2, 28, "Схема цепи", 16, "middle", "font-weight=\"bold\"");

  // The star points and their buses.
  svg.line(kSourceBus, kPhaseY[0], kSourceBus, kNeutralY, kWire);
  svg.line(kLoadBus, kPhaseY[0], kLoadBus, kNeutralY, kWire);
  for (size_t p = 0; p < 3; ++p) Phase(svg, p, c, s);
  svg.begin_group("node-N");
  // Dots go where three wires meet; at phase A and at the neutral wire the bus just turns a
  // corner.
  for (const double y : {kPhaseY[1], kPhaseY[2]}) Junction(svg, kSourceBus, y);
  svg.text(kSourceBus - 10, (kPhaseY[0] + kPhaseY[1]) / 2 + 5, "N", 15, "end",
           "font-weight=\"bold\"");
  svg.end_group();
  svg.begin_group("node-n");
  for (const double y : {kPhaseY[1], kPhaseY[2]}) Junction(svg, kLoadBus, y);
  svg.text(kLoadBus + 10, (kPhaseY[0] + kPhaseY[1]) / 2 + 5, "n", 15, "start",
           "font-weight=\"bold\"");
  svg.end_group();

  // The neutral wire: IN flows from n back to N, as UnN drives it.
  const std::string zn = WireText(c.neutral);
  svg.begin_group("neutral", "data-z=\"" + Escape(zn) + "\"");
  svg.line(kSourceBus, kNeutralY, kLoadBus, kNeutralY, kWire);
  ImpedanceBox(svg, 345, kNeutralY, 56, 16);
  svg.label(345, kNeutralY - 14, "Z_N = " + zn, 12, "middle");
  svg.end_group();
  svg.begin_group("current-IN");
  CurrentHead(svg, 200, kNeutralY, false);
  svg.label(200, kNeutralY - 10, "I_N", 13, "middle", "font-style=\"italic\"");
  svg.end_group();
  svg.begin_group("voltage-UnN");
  svg.arrow(kLoadBus - 20, kNeutralY + 26, kSourceBus + 20, kNeutralY + 26, Stroke{"#000", 1.1, ""},
            9);
  svg.label(345, kNeutralY + 44, "U_nN", 13, "middle", "font-style=\"italic\"");
  svg.end_group();

  // Every element's values, as entered and as the program takes them.
  svg.begin_group("values");
  const std::string lines[] = {
      "E = " + FloatText(c.emf) + " В; Z_л = " + WireText(c.line) +
          " (каждый линейный провод); Z_N = " + zn,
      BranchText("Z_1", c.z1, s.Z1),
      BranchText("Z_2", c.z2, s.Z2),
      "Z_ф = Z_1 ∥ Z_2 = " + Ohms(s.Zp) + " (фазы B и C; в фазе A — Z_ф / β)",
  };
  double y = 422;
  for (const auto& line : lines) {
    svg.label(24, y, line, 11.5);
    y += 22;
  }
  svg.end_group();
  return svg.str();
}

}  // namespace report
