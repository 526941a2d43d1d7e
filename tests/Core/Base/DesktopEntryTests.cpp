/*
 * Checks how a program path is written as an argument of a desktop entry's Exec line, where two
 * layers of escaping apply.
 */
#include <gtest/gtest.h>

#include "Core/Base/DesktopEntry.h"

namespace pictrove {
namespace {

TEST(DesktopEntry, ExecArgumentsAreQuotedEscapedAndPercentDoubled) {
  struct Case {
    const char* argument;
    std::optional<std::string> written;
  } cases[] = {
      {"/opt/Pictrove/Pictrove", R"("/opt/Pictrove/Pictrove")"},
      {"/home/al/My Apps/Pictrove", R"("/home/al/My Apps/Pictrove")"},
      {"/home/al/it's 100%/Pictrove", R"("/home/al/it's 100%%/Pictrove")"},
      // Inside quotes " ` $ \ take a backslash, which the file's own escapes double.
      {R"(/a"b/Pictrove)", R"("/a\\"b/Pictrove")"},
      {"/a$HOME`x`/P", R"("/a\\$HOME\\`x\\`/P")"},
      {R"(/a\b/P)", R"("/a\\\\b/P")"},
      {"/a\nb/P", std::nullopt},
      {"/a\tb/P", std::nullopt},
      {"/a\x7f" "b/P", std::nullopt},
  };
  // A dollar sign becomes \$ and then \\$, and a backslash ends up as four. Control characters
  // yield no text at all.
  for (const Case& c : cases) EXPECT_EQ(DesktopEntry::execArgument(c.argument), c.written) << c.argument;
}

}  // namespace
}  // namespace pictrove
