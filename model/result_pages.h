// The four pages of results: which phasors each shows, its title and the
// masks of its fields. The screen, the report and the benchmark all read
// them from here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "model/circuit_data.h"

namespace model {

inline constexpr std::string_view LOAD_FACTOR_MASK = "##.#";
inline constexpr std::string_view ANGLE_MASK = "####.###";
inline constexpr std::string_view CURRENT_MASK = "#####.##";

struct ResultPage {
  int16_t quantity;  // of UResult and IResult
  std::string_view title;  // the screen's, 8 characters (UTF-8)
  std::string_view heading;  // the report's
  std::string_view voltage;  // the report's names of the two phasors
  std::string_view current;
  std::string_view voltage_mask;
};

// " Фаза А " ends in the Cyrillic А, as the screen has always shown it; its
// B and C, and all of the report's letters, are Latin.
inline constexpr std::array<ResultPage, 4> RESULT_PAGES = {{
    {Q_PHASE_A, " Фаза А ", "Фаза A", "UA", "IA", "#####.##"},
    {Q_PHASE_B, " Фаза B ", "Фаза B", "UB", "IB", "#####.##"},
    {Q_PHASE_C, " Фаза C ", "Фаза C", "UC", "IC", "#####.##"},
    {Q_NEUTRAL, "Нейтраль", "Нейтраль", "UnN", "IN", "####.###"},
}};

// The places of a results row: the load factor, then the four value fields
// in the order they are written (voltage, its angle, current, its angle).
// A field reaches to the next one or to the end of its inset cell, and a
// page writes each field whole, so nothing of another page stays behind.
struct ValueField {
  int16_t col;
  int16_t width;
};
inline constexpr int16_t LOAD_FACTOR_COL = 11;
inline constexpr std::array<ValueField, 4> VALUE_FIELDS = {{{23, 12}, {35, 10}, {49, 13}, {62, 9}}};

}  // namespace model
