/*
 * Pins down how a capture becomes text for an agent: the markdown, the one-line prompt, the
 * command values and the JSON are all rendered from a ContextPack, while PackFiles names the pack
 * folders and picks the expired ones. Several tests start from fixture(), whose app, address,
 * repository, text and instructions are all present, and compare whole strings, so a change in
 * wording, spacing or key order fails here. Smaller packs also go through ContextPack::make, so
 * its trimming and dropping of empty parts runs before anything is rendered. Instants and zones
 * are passed in, which keeps the results independent of the machine's clock.
 */
#include <gtest/gtest.h>

#include "Core/SendToAgent/AgentDestination.h"
#include "Core/SendToAgent/ContextPack.h"
#include "Core/SendToAgent/PackFiles.h"
#include "Core/Base/Unicode.h"

namespace pictrove {
namespace {

// Kept as a double so that a test can add part of a second, as the JSON test does with 0.75.
constexpr double march4 = 1741061167;  // 2025-03-04T04:06:07Z

// Each fraction is a pixel value divided by the 1000 by 500 image: the rectangle's x is 300 / 1000
// = 0.3 and its y is 80 / 500 = 0.16, and the step's point is 250 / 1000 = 0.25 and 100 / 500 =
// 0.2. Change both together. The closing 1 is the number of hidden areas.
AnnotationInstructions oneStep() {
  InstructionMark rectangle{InstructionMark::Kind::rectangle, "blue", {300, 80, 200, 40, 0.3, 0.16, 0.2, 0.08}, {}, {},
                            {}};
  InstructionStep step{1, {250, 100, 0.25, 0.2}, "red", {}, {rectangle}};
  return AnnotationInstructions{1000, 500, {step}, {}, 1};
}

// The screenshot is 1440 by 900 but the instructions speak of 1000 by 500, so the output shows
// which size each section reports. The text has blank edges, which make trims, and a run of three
// backticks, which forces a longer fence in the markdown.
ContextPack fixture() {
  return ContextPack::make(Date{march4}, {"/home/me/.local/share/Pictrove/Packs/x/screenshot.png", 1440, 900},
                           ContextPack::App{"Mail", "org.example.mail", "Inbox"}, "https://example.com/a",
                           RepositoryInfo{"/home/me/code/shop", "shop", "feature/login", std::nullopt},
                           "\n  run ```code``` now \n", oneStep());
}

TEST(ContextPack, MarkdownOfAFullPack) {
  // Named zones come back as an optional, and the assertion leaves the test before *paris is
  // dereferenced.
  const auto paris = TimeZone::named("Europe/Paris");
  ASSERT_TRUE(paris);
  // Paris is one hour ahead of UTC on this date, so 04:06:07Z is written as 05:06:07+01:00. The
  // fence has four backticks because the text holds a run of three, which would otherwise close
  // the block early.
  const std::string expected =
      "# Screenshot context\n"
      "\n"
      "Fix the header\n"
      "\n"
      "![Screenshot](screenshot.png)\n"
      "\n"
      "- Captured: 2025-03-04T05:06:07+01:00\n"
      "- Image: 1440 \u00D7 900 px\n"
      "- App: Mail, window \"Inbox\"\n"
      "- Address: https://example.com/a\n"
      "- Repository: shop at /home/me/code/shop, branch feature/login\n"
      "\n"
      "## Annotations\n"
      "\n"
      "The image is 1000 \u00D7 500 px. Positions are pixels from the top left, with fractions of the width and "
      "height in brackets.\n"
      "\n"
      "### Steps\n"
      "\n"
      "1. Marker 1 (marker at (250, 100) [0.250, 0.200])\n"
      "   - Blue rectangle at x 300, y 80, 200 \u00D7 40 px [0.300, 0.160, 0.200, 0.080]\n"
      "\n"
      "1 area is blurred on purpose; ignore it.\n"
      "\n"
      "## Text in the screenshot\n"
      "\n"
      "````text\n"
      "run ```code``` now\n"
      "````\n";
  // The request is passed with blank edges and has to appear trimmed under the heading.
  EXPECT_EQ(fixture().markdown(std::string("  Fix the header\n"), "screenshot.png", true, *paris), expected);
}

// Checks fragments instead of whole documents: each case lists parts that must appear and parts
// that must not, so one case can cover one rule without repeating the rest of the layout.
TEST(ContextPack, MarkdownLinesFollowWhatThePackHolds) {
  struct Case {
    const char* what;
    std::optional<ContextPack::App> app;
    std::optional<RepositoryInfo> repository;
    std::optional<std::string> text;
    const char* reference;
    // When true, the screenshot is linked and the Image line gives only its size; when false there
    // is no link and the Image line begins with the reference.
    bool embed;
    std::vector<std::string> present, absent;
  };
  using App = ContextPack::App;
  // The app line uses the name, then the identifier, then "Unknown", and an empty title adds no
  // window part. A reference with a space gets angle brackets, but only inside the link. A branch
  // hides the commit. The fence is at least three backticks and one longer than the longest run in
  // the text: single backticks keep three, a run of five gives six.
  const Case cases[] = {
      {"no app, blank text", App{}, std::nullopt, " \n\t\n", "shot.png", false,
       {"- Image: shot.png, 10 \u00D7 20 px\n"}, {"- App: ", "## Text", "- Repository", "![", "```"}},
      {"title only", App{std::nullopt, std::nullopt, "Inbox"}, std::nullopt, std::nullopt, "my shot.png", true,
       {"- App: Unknown, window \"Inbox\"\n", "![Screenshot](<my shot.png>)\n", "- Image: 10 \u00D7 20 px\n"}, {}},
      {"identifier, empty title", App{std::nullopt, "org.example.mail", ""}, std::nullopt, "no ticks", "my shot.png",
       false,
       {"- App: org.example.mail\n", "- Image: my shot.png, 10", "\n```text\nno ticks\n```\n"},
       {", window", "<my shot.png>"}},
      {"detached", std::nullopt, RepositoryInfo{"/r/shop", "shop", std::nullopt, "abc1234"}, "a `b` c", "s.png", false,
       {"- Repository: shop at /r/shop, detached at abc1234\n", "\n```text\na `b` c\n```\n"}, {"- App: "}},
      {"branch wins", std::nullopt, RepositoryInfo{"/r/shop", "shop", "main", "abc1234"}, "`````", "s.png", false,
       {"- Repository: shop at /r/shop, branch main\n", "\n``````text\n`````\n``````\n"}, {"detached"}},
      {"neither", std::nullopt, RepositoryInfo{"/r/shop", "shop", std::nullopt, std::nullopt}, std::nullopt, "s.png",
       false, {"- Repository: shop at /r/shop\n"}, {"branch", "detached"}},
  };
  for (const auto& c : cases) {
    ContextPack pack = ContextPack::make(Date{march4}, {"/p/s.png", 10, 20}, c.app, std::nullopt, c.repository, c.text,
                                         std::nullopt);
    const std::string md = pack.markdown(std::nullopt, c.reference, c.embed, TimeZone());
    for (const auto& part : c.present) EXPECT_NE(md.find(part), std::string::npos) << c.what << "\n" << md;
    for (const auto& part : c.absent) EXPECT_EQ(md.find(part), std::string::npos) << c.what << "\n" << md;
    // A default TimeZone writes the instant with Z, so this line is the same in every case.
    EXPECT_NE(md.find("\n- Captured: 2025-03-04T04:06:07Z\n"), std::string::npos) << c.what;
    // The document ends in exactly one line break, whichever section happens to come last.
    EXPECT_TRUE(md.ends_with("\n") && !md.ends_with("\n\n")) << c.what;
  }
}

// The rules of ContextPack::make that the renderers rely on: an optional part with nothing in it
// becomes absent, so they need not test for blank text or an empty app.
TEST(ContextPack, MakeNormalisesAppTextAndInstructions) {
  const ContextPack::Image image{"/p/s.png", 1, 1};
  auto make = [&](std::optional<ContextPack::App> app, std::optional<std::string> text,
                  std::optional<AnnotationInstructions> instructions) {
    return ContextPack::make(Date{}, image, app, std::nullopt, std::nullopt, text, instructions);
  };
  // An app with all three fields unset is dropped, but an empty name still counts as a value and
  // keeps it.
  EXPECT_FALSE(make(ContextPack::App{}, std::nullopt, std::nullopt).app);
  EXPECT_TRUE(make(ContextPack::App{"", std::nullopt, std::nullopt}, std::nullopt, std::nullopt).app);
  // The line separator U+2028 counts as white space here, so this text is blank and comes out
  // absent, not as an empty string.
  EXPECT_FALSE(make(std::nullopt, " \n\u2028\t", std::nullopt).text);
  EXPECT_EQ(make(std::nullopt, "  a b \n", std::nullopt).text, "a b");

  // 25000 characters, but 37500 scalars and 50000 bytes, so a limit counted in scalars or bytes
  // would cut at another place than one counted in characters.
  std::string long25k;
  for (int i = 0; i < 25000; ++i) long25k += i % 2 ? "e\u0301" : "x";  // one character, two scalars, every other
  auto capped = make(std::nullopt, "\n" + long25k, std::nullopt).text;
  ASSERT_TRUE(capped);
  // The leading line break must go before the cut. Cutting first would spend one of the 20000
  // characters on it and leave only 19999 of the long text.
  EXPECT_EQ(*capped, Unicode::prefixGraphemes(long25k, 20000));
  EXPECT_EQ(Unicode::graphemeCount(*capped), 20000u);

  // Instructions with no steps, marks or hidden areas are dropped, yet hidden areas alone are
  // enough to keep them, since the reader still has to be told about the blur.
  EXPECT_FALSE(make(std::nullopt, std::nullopt, AnnotationInstructions{10, 20, {}, {}, 0}).instructions);
  EXPECT_TRUE(make(std::nullopt, std::nullopt, AnnotationInstructions{10, 20, {}, {}, 2}).instructions);
}

TEST(ContextPack, CommandLinePromptIsOneLine) {
  const ContextPack pack = fixture();
  // Follows every request unchanged. It names the image by the path stored in the pack and the
  // markdown by the path passed to the call.
  const std::string tail = " The screenshot is " + pack.image.path +
                           ". Its context (app, window, address, repository, the text in it and any annotation "
                           "steps) is in /m/context.md.";
  struct Case {
    const char* request;
    std::string expected;
  };
  // Line breaks, together with the blanks around them, shrink to one space, and the ends are
  // trimmed. U+2028, U+2029 and the no-break space are covered as well as ASCII blanks. A request
  // with nothing left falls back to the default prompt.
  const Case cases[] = {
      {"Fix it", "Fix it"},
      {"\n  First line\t\r\n\n\t  second\u2028third\u00A0\r  ", "First line second third"},
      {"", std::string(AgentDestination::defaultPrompt)},
      {" \n\t\u2029 ", std::string(AgentDestination::defaultPrompt)},
  };
  for (const auto& c : cases) EXPECT_EQ(pack.commandLinePrompt(c.request, "/m/context.md"), c.expected + tail);
}

// An unset value and an empty one are different results: a lookup of the first tests false, while
// the second compares equal to "".
TEST(ContextPack, CommandValuesSetOnlyWhatThePackHas) {
  const ContextPack full = fixture();
  CommandValues v = full.commandValues("/f", "/f/context.md", "/f/context.json", "the prompt");
  EXPECT_EQ(v["image"], full.image.path);
  EXPECT_EQ(v["folder"], "/f");
  EXPECT_EQ(v["markdown"], "/f/context.md");
  EXPECT_EQ(v["json"], "/f/context.json");
  EXPECT_EQ(v["prompt"], "the prompt");
  // This is the text as make trimmed it, without the fence that the markdown puts around it.
  EXPECT_EQ(v["text"], "run ```code``` now");
  EXPECT_EQ(v["instructions"], full.instructions->markdown(2));
  EXPECT_EQ(v["repo"], "/home/me/code/shop");
  EXPECT_EQ(v["branch"], "feature/login");
  EXPECT_EQ(v["url"], "https://example.com/a");
  EXPECT_EQ(v["app"], "Mail");
  EXPECT_EQ(v["title"], "Inbox");

  // The app has an identifier but no name, and here the identifier does not stand in for the name
  // as it does in the markdown. A detached commit likewise leaves the branch unset.
  const ContextPack bare = ContextPack::make(Date{}, {"/s.png", 1, 1}, ContextPack::App{std::nullopt, "id", ""},
                                             std::nullopt, RepositoryInfo{"/r", "r", std::nullopt, "abc1234"}, "  ",
                                             std::nullopt);
  CommandValues b = bare.commandValues("", "", "", "");
  EXPECT_EQ(b.values.size(), 7u);  // the five always there, repo and an empty title
  for (const char* unset : {"text", "instructions", "branch", "url", "app"}) EXPECT_FALSE(b[unset]) << unset;
  EXPECT_EQ(b["prompt"], "");
  EXPECT_EQ(b["title"], "");
}

TEST(ContextPack, JsonIsSortedPrettyAndReadsBack) {
  // Keys are in alphabetical order at each level. Absent optionals, such as the repository's
  // commit, leave no key at all, whereas empty lists are still written as [].
  const std::string expected = R"({
  "app" : {
    "bundleIdentifier" : "org.example.mail",
    "name" : "Mail",
    "windowTitle" : "Inbox"
  },
  "capturedAt" : "2025-03-04T04:06:07Z",
  "image" : {
    "height" : 900,
    "path" : "/home/me/.local/share/Pictrove/Packs/x/screenshot.png",
    "width" : 1440
  },
  "instructions" : {
    "hiddenAreas" : 1,
    "imageHeight" : 500,
    "imageWidth" : 1000,
    "marks" : [],
    "steps" : [
      {
        "color" : "red",
        "marks" : [
          {
            "color" : "blue",
            "kind" : "rectangle",
            "region" : {
              "fractionHeight" : 0.08,
              "fractionWidth" : 0.2,
              "fractionX" : 0.3,
              "fractionY" : 0.16,
              "height" : 40,
              "width" : 200,
              "x" : 300,
              "y" : 80
            }
          }
        ],
        "notes" : [],
        "number" : 1,
        "point" : {
          "fractionX" : 0.25,
          "fractionY" : 0.2,
          "x" : 250,
          "y" : 100
        }
      }
    ]
  },
  "repository" : {
    "branch" : "feature/login",
    "name" : "shop",
    "path" : "/home/me/code/shop"
  },
  "text" : "run ```code``` now",
  "url" : "https://example.com/a"
})";
  const ContextPack pack = fixture();
  EXPECT_EQ(pack.json(), expected);
  // Equality can hold because march4 is a whole second; capturedAt has no room for a fraction.
  EXPECT_EQ(ContextPack::decode(pack.json()), pack);

  // The extra 0.75 s is cut off, not rounded, or the time would end in 08. Quotes and the tab are
  // escaped, and the byte FF, which is not valid UTF-8, becomes U+FFFD, written as EF BF BD.
  ContextPack minimal = ContextPack::make(Date{march4 + 0.75}, {"/s \"1\".png", 1, 2}, std::nullopt, std::nullopt,
                                          std::nullopt, "tab\there \xff", std::nullopt);
  EXPECT_EQ(minimal.json(), "{\n  \"capturedAt\" : \"2025-03-04T04:06:07Z\",\n  \"image\" : {\n    \"height\" : 2,\n"
                            "    \"path\" : \"/s \\\"1\\\".png\",\n    \"width\" : 1\n  },\n"
                            "  \"text\" : \"tab\\there \xEF\xBF\xBD\"\n}");
}

TEST(ContextPack, DecodeRejectsAnythingMalformed) {
  // The smallest document that decodes: a time and an image with path, width and height. Most of
  // the bad documents below are this one with a single thing missing or wrong.
  const char* good = R"({"capturedAt":"2025-03-04T04:06:07Z","image":{"path":"/s.png","width":1,"height":2}})";
  ASSERT_TRUE(ContextPack::decode(good));
  // A null reads as absent and an unknown key is ignored.
  auto withExtra = ContextPack::decode(
      R"({"capturedAt":"2025-03-04T04:06:07Z","image":{"path":"/s.png","width":1,"height":2},"url":null,"later":5})");
  ASSERT_TRUE(withExtra);
  EXPECT_FALSE(withExtra->url);

  // A wrong value under an optional key fails the whole document instead of being skipped: a
  // number as url, a string as app, a repository without its name, or a mark of unknown kind.
  // Numbers in quotes are not converted.
  for (const char* bad : {
           "",
           "not json",
           "[]",
           R"({"image":{"path":"/s.png","width":1,"height":2}})",
           R"({"capturedAt":"2025-03-04T04:06:07Z"})",
           R"({"capturedAt":"2025-03-04T04:06:07Z","image":{"path":"/s.png","width":1}})",
           R"({"capturedAt":"yesterday","image":{"path":"/s.png","width":1,"height":2}})",
           R"({"capturedAt":"2025-03-04T04:06:07Z","image":{"path":"/s.png","width":"1","height":2}})",
           R"({"capturedAt":"2025-03-04T04:06:07Z","image":{"path":"/s.png","width":1,"height":2},"url":5})",
           R"({"capturedAt":"2025-03-04T04:06:07Z","image":{"path":"/s.png","width":1,"height":2},"app":"Mail"})",
           R"({"capturedAt":"2025-03-04T04:06:07Z","image":{"path":"/s.png","width":1,"height":2},"repository":{"path":"/r"}})",
           R"({"capturedAt":"2025-03-04T04:06:07Z","image":{"path":"/s.png","width":1,"height":2},"instructions":{"imageWidth":1,"imageHeight":1,"steps":[],"marks":[{"kind":"circle","color":"red","region":{"x":0,"y":0,"width":1,"height":1,"fractionX":0,"fractionY":0,"fractionWidth":1,"fractionHeight":1}}],"hiddenAreas":0}})",
       })
    EXPECT_FALSE(ContextPack::decode(bad)) << bad;
}

// A folder name is the local date and time, with dots in place of colons, and the first eight hex
// digits of the id in lower case. That makes 10 + 1 + 8 + 1 + 8 = 28 characters, and names from
// one zone sort by time.
TEST(PackFiles, FolderNamesAndExpiry) {
  const Uuid id = *Uuid::parse("6A0C3F1E-4B7D-4C2A-9E51-0D1F2A3B4C01");
  const std::string name = PackFiles::folderName(Date{march4 + 3600}, id, TimeZone());
  EXPECT_EQ(name, "2025-03-04 05.06.07 6a0c3f1e");
  EXPECT_EQ(name.size(), 28u);
  EXPECT_EQ(PackFiles::folderName(Date{march4}, id, *TimeZone::named("Asia/Kolkata")), "2025-03-04 09.36.07 6a0c3f1e");

  // These four do not have the shape of a pack name, so they are neither counted against the limit
  // nor returned, even when nothing is to be kept.
  std::vector<std::string> names{".DS_Store", "notes", "2025-03-04", "screenshots from 2025 march"};
  for (int day = 1; day <= 31; ++day) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "2025-01-%02d 10.00.00 0000000%d", day, day % 10);
    names.push_back(buffer);
  }
  // Reading from the back gives the 31 packs newest first and stops before the four foreign names
  // at the front.
  std::vector<std::string> newestFirst(names.rbegin(), names.rbegin() + 31);

  struct Case {
    int keep;
    std::vector<std::string> expected;
  };
  // With 31 packs, keeping 30 expires only January 1 and keeping 29 expires January 2 and then
  // January 1. A negative limit acts like zero.
  const Case cases[] = {
      {30, {"2025-01-01 10.00.00 00000001"}},
      {31, {}},
      {0, newestFirst},
      {-3, newestFirst},
      {29, {"2025-01-02 10.00.00 00000002", "2025-01-01 10.00.00 00000001"}},
  };
  for (const auto& c : cases) EXPECT_EQ(PackFiles::expired(names, c.keep), c.expected) << c.keep;

  // A pack named earlier than the others is still never taken while it is delivered.
  EXPECT_EQ(PackFiles::expired(names, 29, "2025-01-01 10.00.00 00000001"),
            std::vector<std::string>{"2025-01-02 10.00.00 00000002"});
}

}  // namespace
}  // namespace pictrove
