/*
 * Checks that a full stop is added only to text that ends without a closing mark. A stop inside a
 * closing quote or bracket counts, trailing spaces are removed before the stop is added, and empty
 * text stays empty.
 */
#include <gtest/gtest.h>

#include "Core/Base/Sentence.h"

namespace pictrove {
namespace {

TEST(Sentence, EndsWithAStopOnlyWhereItHasNone) {
  const std::pair<const char*, const char*> cases[] = {
      {"Couldn't save the file: No such file or directory", "Couldn't save the file: No such file or directory."},
      {"The file couldn't be saved.", "The file couldn't be saved."},
      {"Is it there?", "Is it there?"},
      {"Stop!", "Stop!"},
      {"Wait\u2026", "Wait\u2026"},
      {"It said \u201CDone.\u201D", "It said \u201CDone.\u201D"},
      {"(See the log.)", "(See the log.)"},
      {"It said \u201CDone\u201D", "It said \u201CDone\u201D."},
      {"Trailing space  ", "Trailing space."},
      {"", ""},
  };
  for (const auto& [text, ended] : cases) EXPECT_EQ(Sentence::ended(text), ended) << text;
}

}  // namespace
}  // namespace pictrove
