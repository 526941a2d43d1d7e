/*
 * Checks how a filename pattern becomes the name of a saved capture. Tokens are filled from a
 * Context that holds a date, a zone, a kind and optional names; the result is then cleaned, and if
 * nothing is left the default pattern is used instead. The cleaning rules are also tested directly
 * through sanitize. The last test covers the two length limits and the room that fileName keeps
 * for an extension.
 */
#include <gtest/gtest.h>

#include "Core/Settings/FilenamePattern.h"
#include "Core/Base/Unicode.h"

namespace pictrove {
namespace {

// 2025-03-07 14:05:09 in Paris (13:05:09 UTC).
constexpr double kMarch7 = 1741352709;

// An unknown name is recorded as a failure but still yields a zone, so the remaining cases run
// instead of stopping on an empty optional.
TimeZone zone(const char* identifier) {
  auto z = TimeZone::named(identifier);
  EXPECT_TRUE(z) << identifier;
  return z.value_or(TimeZone());
}

// Fixes the moment and the zone, so the expected names don't depend on the clock or zone of the
// machine that runs the tests.
FilenamePattern::Context parisContext() {
  FilenamePattern::Context context;
  context.date = Date{kMarch7};
  context.timeZone = zone("Europe/Paris");
  return context;
}

TEST(FilenamePattern, ExpandsEveryTokenAndKeepsOtherText) {
  struct Case {
    std::string pattern;
    std::optional<std::string> smartName;
    std::optional<CaptureMode> mode;
    std::optional<std::string> appName;
    CaptureKind kind;
    std::string expected;
  };
  const auto shot = CaptureKind::screenshot;
  // {kind} takes the smart name when the pattern has no {name}, as in "Login error 2025-03-07",
  // and stays "Screenshot" when it has one. A smart name that cleans to nothing, such as "..." or
  // blanks, counts as missing. Tokens match by exact case, and unknown or unclosed ones stay as
  // text. An unset mode becomes empty, and the double space it leaves shrinks to one.
  const Case cases[] = {
      {std::string(FilenamePattern::defaultPattern), {}, {}, {}, shot, "Screenshot 2025-03-07 at 14.05.09"},
      {"{kind} {date}", "Login error", {}, {}, shot, "Login error 2025-03-07"},
      {"{kind} {name}", "Login error", {}, {}, shot, "Screenshot Login error"},
      {"{name}", {}, {}, {}, shot, "Screenshot"},
      {"{name}", {}, {}, {}, CaptureKind::recording, "Recording"},
      {"{name}", "...", {}, {}, shot, "Screenshot"},
      {"{kind}", "   ", {}, {}, CaptureKind::recording, "Recording"},
      {"{name}", "a: b/c", {}, {}, shot, "a- b-c"},
      {"{kind} {mode} {date}", {}, {}, {}, shot, "Screenshot 2025-03-07"},
      {"{mode}|{mode}", {}, CaptureMode::area, {}, shot, "Area|Area"},
      {"{mode}", {}, CaptureMode::fullScreen, {}, shot, "Full Screen"},
      {"{app} {mode}", {}, CaptureMode::window, "Notes: Ideas/1", shot, "Notes- Ideas-1 Window"},
      {"{app}", "{date}", {}, "{time}", shot, "{time}"},  // replacements are not scanned again
      {"{yyyy}|{yy}|{MM}|{dd}|{HH}|{mm}|{ss}", {}, {}, {}, shot, "2025|25|03|07|14|05|09"},
      {"{foo} { {KIND} {Kind} {mm", {}, {}, {}, shot, "{foo} { {KIND} {Kind} {mm"},
      {"{a{kind}}", {}, {}, {}, shot, "{aScreenshot}"},
      {".hidden {date}.", {}, {}, {}, shot, "hidden 2025-03-07."},
      {"", {}, {}, {}, shot, "Screenshot 2025-03-07 at 14.05.09"},
      {" ... ", {}, {}, {}, shot, "Screenshot 2025-03-07 at 14.05.09"},
      {" . . ", {}, {}, {}, shot, "."},  // only the leading dot goes
      {"{mode}{app}", {}, {}, {}, CaptureKind::recording, "Recording 2025-03-07 at 14.05.09"},
      {"\t{kind}\n", {}, {}, {}, shot, "Screenshot"},
  };
  for (const auto& c : cases) {
    auto context = parisContext();
    context.kind = c.kind;
    context.smartName = c.smartName;
    context.mode = c.mode;
    context.appName = c.appName;
    // The fallback uses the context's own kind: {mode}{app} with neither set expands to nothing
    // and gives "Recording 2025-03-07 at 14.05.09".
    EXPECT_EQ(FilenamePattern(c.pattern).baseName(context), c.expected) << c.pattern;
  }
}

TEST(FilenamePattern, WritesTheDateInTheGivenZone) {
  struct Case { const char* zone; double seconds; const char* pattern; const char* expected; };
  // One instant falls on different days: 13:05 UTC is 08:05 in New York but already 03:05 on 8
  // March in Kiritimati, 14 hours ahead of UTC. The negative seconds cover dates before 1970 and a
  // year that must be padded to four digits, 0987.
  const Case cases[] = {
      {"Europe/Paris", kMarch7, "{date} {time}", "2025-03-07 14.05.09"},
      {"America/New_York", kMarch7, "{date} {time}", "2025-03-07 08.05.09"},
      {"Pacific/Kiritimati", kMarch7, "{date} {time}", "2025-03-08 03.05.09"},
      {"UTC", -31004769600, "{yyyy} {yy} {HH}", "0987 87 12"},  // mid-987
  };
  for (const auto& c : cases) {
    FilenamePattern::Context context;
    context.date = Date{c.seconds};
    context.timeZone = zone(c.zone);
    EXPECT_EQ(FilenamePattern(c.pattern).baseName(context), c.expected) << c.zone;
  }
  EXPECT_FALSE(TimeZone::named("Mars/Olympus"));
}

TEST(FilenamePattern, SanitizeCleansInOrder) {
  struct Case { std::string in; std::string out; };
  // The steps build on each other. In " . x" the outer space is trimmed, the leading dot goes, and
  // the space this exposes is trimmed as well, leaving "x". A dot at the end stays. The NUL case
  // passes its length, since a string built from the bare literal would stop at the NUL.
  const Case cases[] = {
      {"a/b:c", "a-b-c"},
      {std::string("a\0b", 3), "a b"},
      {"a \t\t b", "a b"},
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "x"},              // zero-width spaces (Cf)
      {"\xE2\x80\xA8 x \xE2\x80\xA9", "x"},            // line and paragraph separators at the ends
      {"..x.", "x."},
      {" . x", "x"},
      {".\xCC\x81x", ".\xCC\x81x"},                    // a dot carrying an accent is not a dot
      {"a\\*?\"<>|.", "a\\*?\"<>|."},
      {"\xC2\xA0 name \xE3\x80\x80", "name"},          // no-break and ideographic spaces
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FilenamePattern::sanitize(c.in), c.out) << c.in;
}

TEST(FilenamePattern, LongNamesFitGraphemeAndByteLimits) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string thumb = "👍🏽";  // one cluster of 8 bytes
  struct Case { std::string in; std::size_t graphemes; std::size_t bytes; };
  // Whichever limit is reached first decides, 200 graphemes or 255 bytes. 漢 takes 3 bytes, so 85
  // of them fill 255; the thumb takes 8, so 31 make 248 and one more would make 256. In the row
  // with b, the cut after 200 graphemes leaves a space at the end, and trimming it gives 199.
  const Case cases[] = {
      {repeat("a", 250), 200, 200},
      {repeat("a", 200), 200, 200},
      {repeat("a", 199) + " " + repeat("b", 50), 199, 199},  // white space left at the cut goes
      {repeat("漢", 200), 85, 255},
      {repeat("漢", 84) + " " + repeat("字", 10), 84, 252},
      {repeat(thumb, 200), 31, 248},
  };
  for (const auto& c : cases) {
    std::string out = FilenamePattern::sanitize(c.in);
    EXPECT_EQ(Unicode::graphemeCount(out), c.graphemes) << c.in;
    EXPECT_EQ(out.size(), c.bytes) << c.in;
    EXPECT_EQ(c.in.compare(0, out.size(), out), 0) << "not a prefix: " << c.in;
    EXPECT_TRUE(Unicode::isValidUtf8(out));
  }

  auto context = parisContext();
  context.smartName = repeat("漢", 200);
  FilenamePattern pattern("{name} {date}");
  EXPECT_EQ(pattern.baseName(context).size(), 255u);
  // The four bytes of ".png" count towards the 255, which leaves 251 for the base: 83 characters
  // are 249 bytes and one more would make 252. The date is lost with the tail, as the cut comes
  // after expansion.
  std::string file = pattern.fileName(context, "png");
  EXPECT_LE(file.size(), 255u);
  EXPECT_EQ(file, repeat("漢", 83) + ".png");
  context.smartName.reset();
  EXPECT_EQ(FilenamePattern("{kind}").fileName(context, "jpg"), "Screenshot.jpg");
}

}  // namespace
}  // namespace pictrove
