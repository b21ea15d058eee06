// The maker credit lines: the only texts of the program left open. Kept in
// one place so that the about window and the exit screen agree.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "model/version.h"

namespace help {

// UTF-8 here, converted to CP866 where they are shown.
inline const std::string kExitCreditLine =
    "threephase " + std::string(model::PROGRAM_VERSION) +
    " - анализ цепей трехфазного тока, учебная программа, 2026";

inline constexpr std::array<std::string_view, 6> kAboutCreditLines = {
    "Учебная программа threephase",
    "для курса ТОЭ",
    "свободное программное обеспечение",
    "Разработчики проекта threephase",
    "2026",
    "Замечания и предложения направляйте преподавателю",
};

}  // namespace help
