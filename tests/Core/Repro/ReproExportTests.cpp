/*
 * Compares the text exports of one recording with expected text: the plain step list, the Markdown
 * bug report and the ticket, along with the escaping, title, id and slug rules. The long
 * comparisons start from the shared fixture document, so a change to its events, captions or time
 * zone shows up here as a text difference. They cover whole strings, blank lines and final newline
 * included. Short tables then take the edge cases one rule at a time.
 */
#include <gtest/gtest.h>

#include "Core/Repro/ReproMarkdown.h"
#include "Core/Repro/ReproPlaywright.h"
#include "Core/Repro/ReproReport.h"
#include "Core/Repro/ReproTicket.h"
#include "tests/Core/Repro/ReproFixture.h"

namespace pictrove {
namespace {

// 2025-03-04 23:00 UTC: already 5 March in Paris.
const Date kCreated{1741129200};

// The first four steps read the same in plain text, bug report and ticket because nothing in them
// needs Markdown escaping. The list stops at four because the caption line that follows differs:
// plain text writes "Said:" and Markdown makes it a nested list item.
const char* kSteps = R"(1. Click the "Email" field in Safari (0:01)
2. Click "Sign in" 2 times in Safari (0:02)
3. Press ⌘R in Safari (0:05)
4. Double-click at 412, 96 in Finder, window "Downloads" (0:07))";

// The fixture's log also holds the stop shortcut at 12 seconds, and its absence after step 5 shows
// that it was filtered out.
TEST(ReproReport, StepListAndBugReportOfTheFixture) {
  const auto document = fixture::document("Crash on save", {"step-1.png", "step-2.png"});
  EXPECT_EQ(ReproReport::stepsText(document.steps), std::string("Before the first step: \"Let me sign in\"\n") + kSteps +
                                                        "\n   Said: \"Now the file\"\n"
                                                        "5. Right-click at 1500, 20 (outside the recording) (0:09)");
  EXPECT_EQ(ReproReport::markdown(document), std::string(R"(# Crash on save

## Environment

- Debian GNU/Linux 12 (bookworm)
- Safari 18.2
- Finder
- Recorded with Pictrove 1.0 on 2025-03-04 at 14:07

## Steps to reproduce

Said before the first step: "Let me sign in"

)") + kSteps + R"(
   - Said: "Now the file"
5. Right-click at 1500, 20 (outside the recording) (0:09)

## Expected

<!-- What should happen? -->

## Actual

<!-- What happens instead? -->

## Attachments to add

- Recording: `Recording 2025-03-04 at 14.07.00.mp4` (1:15)
- Key frames, one per step: `step-1.png`, `step-2.png`
)");
}

TEST(ReproReport, HeadingsStepsAndRecordingLine) {
  // A title of nothing but blanks counts as missing, so the heading falls back to the suggested
  // title.
  auto blank = fixture::document(" \n\t");
  EXPECT_EQ(blank.heading(), "Problem in Safari");
  blank.title = "Login_fails | *sometimes*";
  EXPECT_TRUE(ReproReport::markdown(blank).starts_with("# Login\\_fails \\| \\*sometimes\\*\n\n##"));

  // Builds one click per entry. A null entry leaves the app unset, which is a different input from
  // an empty name, though both must count as no app.
  auto stepsIn = [](std::vector<const char*> apps) {
    ReproSteps s;
    for (const char* app : apps) {
      ReproStep step(ReproStep::Action::click, 1);
      if (app) step.app = app;
      s.steps.push_back(step);
    }
    return s;
  };
  struct Case { std::vector<const char*> apps; const char* title; };
  // The app with the most steps names the title. In the first row Safari and Finder have three
  // steps each, and Safari wins the tie as the one that comes first.
  const Case cases[] = {
      {{"Safari", "Finder", "Finder", "Safari", "TextEdit", "Safari", "Finder"}, "Problem in Safari"},
      {{"TextEdit", "Finder", "Finder"}, "Problem in Finder"},
      {{nullptr, "", nullptr}, "Problem found in a recording"},
      {{}, "Problem found in a recording"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReproReport::suggestedTitle(stepsIn(c.apps)), c.title);
  auto repeated = stepsIn({"Finder", "Safari", "Safari"});
  // Steps are counted, not their repeats: Finder has one step done five times and Safari has two
  // steps, so Safari still wins.
  repeated.steps[0].repeats = 5;
  EXPECT_EQ(ReproReport::suggestedTitle(repeated), "Problem in Safari");

  ReproSteps empty;
  EXPECT_EQ(ReproReport::stepsText(empty), "No clicks or shortcuts were recorded.");
  EXPECT_EQ(ReproReport::markdownSteps(empty),
            std::vector<std::string>{"<!-- No clicks or shortcuts were recorded. Write the steps here. -->"});
  // The intro pieces are joined with a space and then shown escaped, and the intro stays even when
  // there are no steps to follow it.
  empty.intro = {"a_b", "c"};
  EXPECT_EQ(ReproReport::markdownSteps(empty),
            (std::vector<std::string>{"Said before the first step: \"a\\_b c\"", "",
                                      "<!-- No clicks or shortcuts were recorded. Write the steps here. -->"}));
  ReproSteps piped;
  piped.steps = {ReproStep(ReproStep::Action::key, 1)};
  // The same step goes through both exports: plain text keeps the characters as they are, and only
  // the Markdown form puts backslashes before the pipe and underscore.
  piped.steps[0].keys = "⌘|_";
  EXPECT_EQ(ReproReport::stepsText(piped), "1. Press ⌘|_ (0:01)");
  EXPECT_EQ(ReproReport::markdownSteps(piped)[0], "1. Press ⌘\\|\\_ (0:01)");

  auto document = fixture::document();
  EXPECT_EQ(ReproReport::recordingLine(document), "Recording: `Recording 2025-03-04 at 14.07.00.mp4` (1:15)");
  // Without a duration the bracketed time is left out altogether. The backtick in the new name
  // forces a longer code delimiter.
  document.duration.reset();
  document.recordingName = "a`b.mp4";
  EXPECT_EQ(ReproReport::recordingLine(document), "Recording: ``a`b.mp4``");
  EXPECT_TRUE(ReproReport::markdown(document).ends_with("\n\n- Recording: ``a`b.mp4``\n"));
}

TEST(ReproMarkdown, EscapeAndCode) {
  // Each Markdown sign gets its own backslash, the backslash included, while the hash and the
  // quote pass through unchanged.
  EXPECT_EQ(ReproMarkdown::escape(R"(\`*_[]<>| # " ok)"), R"(\\\`\*\_\[\]\<\>\| # " ok)");
  struct Case { const char* in; const char* out; };
  // The delimiter is one backtick longer than the longest run inside: "a``b" holds a run of two,
  // so it gets three. Text that starts or ends with a backtick also gets a space on both sides,
  // since it would otherwise merge with the delimiter. Empty text gives just the two delimiters.
  const Case cases[] = {{"plain", "`plain`"}, {"a``b", "```a``b```"}, {"`start", "`` `start ``"},
                        {"end`", "`` end` ``"}, {"", "``"}};
  for (const auto& c : cases) EXPECT_EQ(ReproMarkdown::code(c.in), c.out) << c.in;
}

TEST(ReproTicket, IssueOfTheFixture) {
  // Six key frames for five steps: the sixth picture appears under Before, but the table has a row
  // only for a frame with a matching step, so it ends at step 5.
  const auto document = fixture::document(
      "Crash on save", {"step-1.png", "step-2.png", "step-3.png", "step-4.png", "step-5.png", "step-6.png"});
  // The id is passed in lower case and shown in upper case in the heading. The created date is the
  // day in the document's time zone, so 23:00 UTC on 4 March becomes 5 March.
  const std::string issue = ReproTicket::issue(document, "ptv-036", "p1", kCreated, "pictrove");
  EXPECT_EQ(issue, std::string(R"(---
created: 2025-03-05
priority: p1
tags: [bug, repro]
---

# PTV-036 · Crash on save

## Problem

<!-- What goes wrong, in a sentence or two. -->

Steps to reproduce (recorded with Pictrove):

Said before the first step: "Let me sign in"

)") + kSteps + R"(
   - Said: "Now the file"
5. Right-click at 1500, 20 (outside the recording) (0:09)

Expected: <!-- what should happen -->

Actual: <!-- what happens instead -->

## Done when

Following the steps above gives the expected result.

## Notes

- Debian GNU/Linux 12 (bookworm)
- Safari 18.2
- Finder
- Recorded with Pictrove 1.0 on 2025-03-04 at 14:07
- Recording: `Recording 2025-03-04 at 14.07.00.mp4` (1:15); add it to this folder or link it.

## Vistrel

### Before

![Step 1](./step-1.png)

![Step 2](./step-2.png)

![Step 3](./step-3.png)

![Step 4](./step-4.png)

![Step 5](./step-5.png)

![Step 6](./step-6.png)

### After

<!-- Add after PNGs when the fix ships. -->

## Screenshots

| File | Phase | Step | Notes |
| ---- | ----- | ---- | ----- |
| step-1.png | before | 1 | Click the "Email" field in Safari (0:01) |
| step-2.png | before | 2 | Click "Sign in" 2 times in Safari (0:02) |
| step-3.png | before | 3 | Press ⌘R in Safari (0:05) |
| step-4.png | before | 4 | Double-click at 412, 96 in Finder, window "Downloads" (0:07) |
| step-5.png | before | 5 | Right-click at 1500, 20 (outside the recording) (0:09) |
)");

  // With no key frames the ticket ends right after the recording note, without the picture and
  // table sections.
  auto plain = fixture::document("Crash on save");
  plain.steps.steps[0].app = "A|B";
  const std::string noFrames = ReproTicket::issue(plain, "new", "p0", kCreated);
  EXPECT_NE(noFrames.find("# NEW · Crash on save\n"), std::string::npos);
  EXPECT_NE(noFrames.find("1. Click the \"Email\" field in A\\|B (0:01)\n"), std::string::npos);
  EXPECT_TRUE(noFrames.ends_with("(1:15); add it to this folder or link it.\n"));
}

TEST(ReproTicket, FoldersIdsAndSlugs) {
  using O = std::optional<std::string>;
  struct P { const char* path; O project; };
  // The project is the name of the folder directly above a status folder such as backlog. A
  // closing slash is tolerated, but the status name must match in case, and "/backlog" has no
  // folder above it to take a name from.
  const P projects[] = {{"/Users/me/todos/pictrove/backlog", "pictrove"}, {"/Users/me/todos/pictrove/in-progress/", "pictrove"},
                        {"/Users/me/todos/pictrove", std::nullopt},       {"/backlog", std::nullopt},
                        {"/todos/pictrove/Backlog", std::nullopt},        {"", std::nullopt}};
  for (const auto& p : projects) EXPECT_EQ(ReproTicket::project(p.path), p.project) << p.path;

  struct R { const char* readme; O id; };
  // The phrase is matched in either case, and the id must stand after it on the same line. A line
  // with the phrase but no id doesn't end the search, as the third row shows, and the first id on
  // the line wins: ab-7, not ab-8.
  const R readmes[] = {
      {"# Board\nNext free ID: PTV-041\n", "ptv-041"},
      {"Next free id - ptv-041", "ptv-041"},
      {"The next free id is below\r\nsomething\r\nnext free id: ab-7 (then ab-8)", "ab-7"},
      {"## Next free ID\nptv-041\n", std::nullopt},
      {"no phrase ptv-041", std::nullopt},
  };
  for (const auto& r : readmes) EXPECT_EQ(ReproTicket::nextFreeID(r.readme), r.id) << r.readme;

  struct N { const char* in; O out; };
  // A valid id is a part that starts with a letter and may go on with letters and digits, then one
  // hyphen, then digits alone. Blanks around it are trimmed and letters are lowered beyond ASCII
  // too.
  const N ids[] = {{" PTV-036 ", "ptv-036"}, {"ab2-99", "ab2-99"}, {"\xC3\x89t\xC3\xA9-1", "\xC3\xA9t\xC3\xA9-1"},
                   {"ptv-36a", std::nullopt}, {"ptv--36", std::nullopt}, {"7ptv-1", std::nullopt},
                   {"-36", std::nullopt},     {"ptv-", std::nullopt},    {"ptv", std::nullopt},
                   {"p_v-1", std::nullopt}};
  for (const auto& n : ids) EXPECT_EQ(ReproTicket::normalizedID(n.in), n.out) << n.in;

  struct S { const char* title; const char* slug; };
  // Accents are dropped and ß becomes ss. The length limit keeps whole words: ending in "iota" the
  // slug has exactly 50 characters and is kept, while "iotas" would make 51, so it stops at
  // "theta" with 45 and the short "x" after it isn't added either. A title that leaves nothing
  // usable becomes "bug".
  const S slugs[] = {
      {"Café menu: crash!", "cafe-menu-crash"},
      {"Straße", "strasse"},
      {"alpha beta gamma delta epsilon zeta eta theta iota kappa", "alpha-beta-gamma-delta-epsilon-zeta-eta-theta-iota"},
      {"alpha beta gamma delta epsilon zeta eta theta iotas x", "alpha-beta-gamma-delta-epsilon-zeta-eta-theta"},
      {"?!…", "bug"},
      {"日本語", "bug"},
      {"", "bug"},
  };
  for (const auto& s : slugs) EXPECT_EQ(ReproTicket::slug(s.title), s.slug) << s.title;

  EXPECT_EQ(ReproTicket::folderName("ptv-036", "Crash on save"), "ptv-036-crash-on-save");
  EXPECT_EQ(ReproTicket::keyFrameName(12), "step-12.png");
}

}  // namespace
}  // namespace pictrove
