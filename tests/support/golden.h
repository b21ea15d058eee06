// Golden screens: all 25 rows of display memory, characters and
// attributes, compared with a readable fixture in tests/golden/.
//
// A fixture holds the 25 rows of text between bars, then a legend that
// names each attribute with one letter, then the 25 rows of letters.
// UPDATE_GOLDEN=1 writes the fixture from the screen instead; read every
// such fixture by eye before committing it.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

::testing::AssertionResult MatchesGolden(const std::string& name);

// Renders the current screen in the fixture format.
std::string RenderScreen();

}  // namespace testing_support

#define EXPECT_SCREEN(name) EXPECT_TRUE(::testing_support::MatchesGolden(name))
