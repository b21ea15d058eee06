// Whole screens of the entry forms, compared cell for cell with fixtures
// that were checked against the layout of each window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/screens.h"
#include "tests/support/session.h"

namespace {

using namespace testing_support;

// Menu entry `entry`, then each value confirmed; the last one is left
// typed but not confirmed when `last` is given.
std::vector<Key> Script(int entry, std::initializer_list<std::string> values,
                        const std::vector<Key>& last = {}) {
  std::vector<Key> keys;
  for (int i = 1; i < entry; ++i) keys.push_back(kDown);
  keys.push_back(kEnter);
  for (const std::string& v : values) {
    const auto typed = Keys({v, "\r"});
    keys.insert(keys.end(), typed.begin(), typed.end());
  }
  keys.insert(keys.end(), last.begin(), last.end());
  return keys;
}

struct ScreenCase {
  const char* fixture;
  std::vector<Key> keys;
};

TEST(EntryScreens, MatchTheirFixtures) {
  const std::vector<ScreenCase> cases = {
      {"entry_source_form", Script(1, {"220", "0.5", "1.2", "3"}, Keys({"4.5"}))},
      {"entry_source_check", Script(1, {"220", "0.5", "1.2", "3", "4.5"})},
      {"entry_source_element",
       [] {
         auto k = Script(1, {"220", "0.5", "1.2", "3", "4.5"});
         const auto more = Keys({kDown, "\r", "-4."});
         k.insert(k.end(), more.begin(), more.end());
         return k;
       }()},
      {"entry_message_bar", Script(1, {"220", "1000"})},
      {"entry_source_help", Script(1, {"220", "0.5"}, Keys({"1", kF1}))},
      {"entry_load_form", Script(2, {"10", "", "", "20", "5", "8"}, Keys({"2.5"}))},
      {"entry_load_branch",
       [] {
         auto k = Script(2, {"10", "", "", "20", "5", "8", "2.5"});
         // The widest number there is, its marker just inside the frame.
         const auto more = Keys({"\r", "1.95"});
         k.insert(k.end(), more.begin(), more.end());
         return k;
       }()},
      {"entry_load_help", Script(2, {"10", "4"}, {kF1})},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    Session s;
    s.type(c.keys);
    const Outcome out = s.run_program();
    ASSERT_TRUE(out.script_ended);
    EXPECT_SCREEN(c.fixture);
  }
}

}  // namespace
