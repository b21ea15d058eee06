/*
 * Solves the circuit for each load factor and lets the user page through the results on a text
 * screen. ResultsModule goes no further than a message until both load and source data are
 * entered; then it draws the panel, solves row by row while the load-factor column fills, and
 * answers keys until Esc. PrintResultPage rewrites only the title and the value fields, so the
 * panel and the load factors have to be on the screen already. The page number, masks and last key
 * live in paging, and the row loops count in the shared model::work.Idx.
 */
#include "results/results_module.h"

#include <string_view>

#include "calc/circuit_solver.h"
#include "entry/incomplete_message.h"
#include "help/help_windows.h"
#include "model/circuit_data.h"
#include "model/format_mask.h"
#include "model/result_pages.h"
#include "platform/cp866.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/keys.h"

namespace results {
namespace {

using platform::console;
using platform::Cp866;

// Takes text already in CP866, so callers convert anything beyond ASCII first. PutNumber and
// InsetCell go on printing right after it without locating again.
void Put(int16_t row, int16_t col, int16_t fg, int16_t bg, std::string_view cp866) {
  console.color(fg, bg);
  console.locate(row, col);
  console.print(cp866);
}

std::string Repeat(std::string_view utf8, int times) {
  std::string out;
  const std::string one = Cp866(utf8);
  for (int i = 0; i < times; ++i) out += one;
  return out;
}

// A number in its field, and blanks in the cell's own colour over the
// rest of the field: whatever a wider number of another page left there.
void PutNumber(int16_t row, const model::ValueField& field, float value, const std::string& mask) {
  // The text must not be longer than the field: the blank count below is an unsigned subtraction
  // and would wrap to a huge value. A 5-character text in a field of 12 is followed by 7 blanks.
  const std::string text = model::FieldText(value, mask, field.width);
  Put(row, field.col, 11, 0, text);
  console.color(15, 0);
  console.print(std::string(static_cast<size_t>(field.width) - text.size(), ' '));
}

// "▌", spaces, "▐": a black cell sunk into the panel.
void InsetCell(int16_t row, int16_t first, int16_t last) {
  // first and last are the columns of the two half blocks themselves, so 9 and 15 leave 5 black
  // cells between them.
  Put(row, first, 8, 0, Cp866("▌"));
  console.color(15, 0);
  console.print(std::string(static_cast<size_t>(last - first - 1), ' '));
  console.print(Cp866("▐"));
}

void FrameLine(int16_t row, std::string_view left, std::string_view middle,
               std::string_view right) {
  // The run lengths place the joints on the vertical rules: the left piece at 7, ten cells to 17,
  // the middle at 18, 54 cells to 72, the right piece at 73. Changing one length means changing
  // kRuleCols too.
  Put(row, 7, 0, 7, Cp866(left) + Repeat("═", 10) + Cp866(middle) + Repeat("═", 54) + Cp866(right));
}

}  // namespace

void DrawResultsPanel() {
  for (int16_t row = 5; row <= 22; ++row) {
    // The blanks cover columns 5 to 74. The left edge then replaces the first of them, and the
    // right edge is added beyond the last, at 75.
    Put(row, 5, 7, 7, std::string(70, ' '));
    Put(row, 5, 15, 7, Cp866("▌"));
    Put(row, 75, 8, 7, Cp866("▐"));
  }
  InsetCell(6, 9, 71);
  for (int16_t row = 8; row <= 22; ++row) {
    InsetCell(row, 9, 15);
    InsetCell(row, 21, 45);
    InsetCell(row, 47, 71);
  }
  constexpr int16_t kRuleCols[] = {7, 18, 73};
  for (int16_t row = 8; row <= 22; ++row) {
    for (const int16_t col : kRuleCols) Put(row, col, 0, 7, Cp866("║"));
  }
  Put(6, 7, 0, 7, Cp866("║"));
  Put(6, 73, 0, 7, Cp866("║"));
  Put(5, 7, 0, 7, Cp866("╔") + Repeat("═", 65) + Cp866("╗"));
  // The frame lines come after the inset cells because those of rows 9 and 22 run across them;
  // drawn earlier, they would be broken up by the black cells. Rows 10 to 21 stay free for the
  // values.
  FrameLine(7, "╠", "╦", "╣");
  FrameLine(9, "╠", "╬", "╣");
  FrameLine(22, "╚", "╩", "╝");
  Put(8, 10, 10, 0, Cp866("Бетта"));
  Put(8, 26, 10, 0, "U, B");
  Put(8, 38, 10, 0, Cp866("пси, °"));
  Put(8, 53, 10, 0, "I, A");
  Put(8, 64, 10, 0, Cp866("пси, °"));
}

void PrintResultPage() {
  const model::CircuitData& c = model::circuit;
  paging.CurrentMask = model::CURRENT_MASK;
  paging.AngleMask = model::ANGLE_MASK;
  const model::ResultPage& page = model::RESULT_PAGES[static_cast<size_t>(paging.ResultPage)];
  Put(6, 37, 12, 0, Cp866(page.title));
  paging.VoltageMask = page.voltage_mask;
  // q selects a magnitude and q + 1 the angle that belongs to it, in the voltage and current
  // arrays alike.
  const int16_t q = page.quantity;
  const auto& fields = model::VALUE_FIELDS;
  int16_t& k = model::work.Idx;
  for (k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
    const int16_t row = static_cast<int16_t>(k + 9);
    PutNumber(row, fields[0], c.UResult[q][k], paging.VoltageMask);
    PutNumber(row, fields[1], c.UResult[q + 1][k], paging.AngleMask);
    PutNumber(row, fields[2], c.IResult[q][k], paging.CurrentMask);
    PutNumber(row, fields[3], c.IResult[q + 1][k], paging.AngleMask);
  }
}

void ResultsModule() {
  platform::keyboard.bind(platform::Trap::F1, help::OnKeyHelpResults);
  platform::keyboard.enable(platform::Trap::F1, true);
  // The product is zero as soon as either flag is zero.
  if (model::circuit.LoadEntered * model::circuit.SourceEntered == 0) {
    entry::ShowDataIncomplete();
    return;
  }
  calc::PrepareCircuit(model::circuit, calc::solver);
  DrawResultsPanel();

  // The load-factor column fills as each row is solved; no other value
  // shows before all twelve are.
  int16_t& k = model::work.Idx;
  // k is a reference to the shared counter, and it is read again after step(). A key handler that
  // runs there has to leave Idx unchanged, or the wrong row would be solved.
  for (k = 1; k <= model::LOAD_FACTOR_COUNT; ++k) {
    Put(static_cast<int16_t>(k + 9), model::LOAD_FACTOR_COL, 13, 0,
        model::FormatMask(model::circuit.LoadFactor[k], model::LOAD_FACTOR_MASK));
    // A function key pressed now runs before this row is solved.
    platform::keyboard.step();
    calc::SolveLoadFactor(model::circuit, calc::solver, k);
  }

  paging.ResultPage = 0;
  PrintResultPage();
  for (;;) {
    paging.KeyText = platform::keyboard.wait();
    if (paging.KeyText[0] == platform::kEsc) return;
    // One-character keys other than Esc do nothing; an extended key has its scan code in the
    // second character.
    if (paging.KeyText.size() == 1) continue;
    paging.ResultKeyCode = static_cast<uint8_t>(paging.KeyText[1]);
    const int16_t code = paging.ResultKeyCode;
    // Paging stops at the first and last page instead of wrapping round.
    if ((code == platform::scan::kPgUp || code == platform::scan::kUp) && paging.ResultPage > 0)
      --paging.ResultPage;
    if ((code == platform::scan::kPgDn || code == platform::scan::kDown) && paging.ResultPage < 3)
      ++paging.ResultPage;
    // Every extended key writes the page again, changed or not.
    PrintResultPage();
  }
}

}  // namespace results
