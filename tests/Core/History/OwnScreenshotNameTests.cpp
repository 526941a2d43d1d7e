/*
 * Checks from both sides whether a file name counts as one the app gave to a screenshot. One test
 * makes names with the real naming code and expects them to be recognised, so a change to the
 * naming that the matcher doesn't follow fails here; the other lists names that must be refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "Core/History/OwnScreenshotName.h"
#include "Core/Settings/FilenamePattern.h"
#include "Core/Settings/OutputNaming.h"

namespace pictrove {
namespace {

// Names as the capture's own naming writes them are taken for ours, under
// the pattern they were made by.
TEST(OwnScreenshotName, KnowsTheNamesThePatternGives) {
  struct Case {
    const char* pattern;
    std::optional<std::string> smartName;
    std::optional<std::string> appName;
  };
  const Case cases[] = {
      {"{kind} {date} at {time}", std::nullopt, std::nullopt},
      {"{kind} {date} at {time}", "Build log: red / green", std::nullopt},
      {"{app} {yyyy}{MM}{dd}-{HH}{mm}{ss}", std::nullopt, "Firefox"},
      {"{name} ({mode}) {yy}.{MM}.{dd} {HH}h{mm}", "Invoice", std::nullopt},
      {"shot   {date}  {time}", std::nullopt, std::nullopt},
  };
  // 1781234567 is 2026-06-12 03:22:47 in UTC. The context is shared, and each case replaces both
  // names so that nothing carries over from the case before.
  FilenamePattern::Context context{CaptureKind::screenshot, CaptureMode::area, std::nullopt, Date{1781234567},
                                   TimeZone(), std::nullopt};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    context.smartName = c.smartName;
    context.appName = c.appName;
    const FilenamePattern pattern(c.pattern);
    const std::string name = pattern.fileName(context, "png");
    EXPECT_TRUE(OwnScreenshotName::matches(c.pattern, name, "png")) << name;
    // The next free name beside it.
    const std::string second =
        OutputNaming::uniqueName(pattern.baseName(context), "png", [&](const std::string& n) { return n == name; });
    // The callback calls just the first name taken, so uniqueName has to come up with another, and
    // that must be recognised too.
    EXPECT_TRUE(OwnScreenshotName::matches(c.pattern, second, "png")) << second;
    EXPECT_FALSE(OwnScreenshotName::matches(c.pattern, name + ".png", "png")) << name;
    EXPECT_FALSE(OwnScreenshotName::matches(c.pattern, name, "jpg")) << name;
  }
}

TEST(OwnScreenshotName, LeavesThePersonsOtherFilesAlone) {
  struct Case {
    const char* pattern;
    const char* name;
  };
  // The near misses each break one thing: no time, a month of one digit, a leading dot, text after
  // the extension, a word after the time. The last three names do fit their patterns and are
  // refused all the same, because a date or a time alone is not enough.
  const Case cases[] = {
      {"{kind} {date} at {time}", "IMG_2041.png"},
      {"{kind} {date} at {time}", "holiday.png"},
      {"{kind} {date} at {time}", "Screenshot 2026-06-12.png"},
      {"{kind} {date} at {time}", "Screenshot 2026-6-12 at 03.22.47.png"},
      {"{kind} {date} at {time}", ".Screenshot 2026-06-12 at 03.22.47.png"},
      {"{kind} {date} at {time}", "Screenshot 2026-06-12 at 03.22.47.png.part"},
      {"{kind} {date} at {time}", "Screenshot 2026-06-12 at 03.22.47 copy.png"},
      // Patterns without a date and a time tell nothing apart.
      {"{name}", "holiday.png"},
      {"{kind} {date}", "Screenshot 2026-06-12.png"},
      {"{app} {HH}{mm}", "Firefox 0322.png"},
  };
  for (const Case& c : cases) EXPECT_FALSE(OwnScreenshotName::matches(c.pattern, c.name, "png")) << c.pattern << ": " << c.name;
}

}  // namespace
}  // namespace pictrove
