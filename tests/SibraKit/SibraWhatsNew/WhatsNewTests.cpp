/*
 * Covers the way from a release notes file to what a user sees after an update: splitting the text
 * into title, items and paragraphs, finding the bundled file for a version, ranking versions,
 * deciding at launch whether to show notes, and turning inline Markdown into HTML. The tests are
 * mostly tables of inputs with their expected results. The launch test goes through a defaults
 * store, where one key holds the version last seen, which a launch both reads and replaces. Tests
 * share no state, and the one that needs files writes them to its own temporary folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Core/Base/DefaultsStore.h"
#include "SibraKit/SibraWhatsNew/InlineMarkdown.h"
#include "SibraKit/SibraWhatsNew/ReleaseNotes.h"
#include "SibraKit/SibraWhatsNew/WhatsNew.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

TEST(ReleaseNotes, LinesAreAHeadingItemsAndParagraphs) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> title;
    // Two separate lists, so how items and paragraphs were interleaved in the text is not kept.
    Strings items, paragraphs;
  };
  // Headings after the title are dropped: in the first row "Second" and the lone "#" turn up in no
  // expected field.
  const Case cases[] = {
      {"the first heading with text is the title", "# Title\n## Second\n#\n- one\nSome words.", "Title", {"one"},
       {"Some words."}},
      {"an empty heading doesn't take the title", "###   \n## Later", "Later", {}, {}},
      {"markers need a space after them", "-dash\n1. item\n* star\n*   spaced   ", std::nullopt, {"star", "spaced"},
       {"-dash", "1. item"}},
      {"indented items and tabs", "   *   indented item  \n\t- tabbed\t", std::nullopt, {"indented item", "tabbed"}, {}},
      {"every line end ends a line", "a\r\nb\rc\u2028d\u2029e\u0085f\vg\fh", std::nullopt, {},
       {"a", "b", "c", "d", "e", "f", "g", "h"}},
      {"blank lines only separate", "\n\n  \n\t\nword\n\n", std::nullopt, {}, {"word"}},
      {"no nesting or continuation", "- a\n  - b\n  continued", std::nullopt, {"a", "b"}, {"continued"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseNotes notes = ReleaseNotes::parse(c.text);
    EXPECT_EQ(notes.title, c.title);
    EXPECT_EQ(notes.items, c.items);
    EXPECT_EQ(notes.paragraphs, c.paragraphs);
  }
  // A title alone counts as empty, which is also why the heading-only 2.3 file below is not
  // usable.
  EXPECT_TRUE(ReleaseNotes::parse("# Only a heading\n\n").isEmpty());
  EXPECT_FALSE(ReleaseNotes::parse("just words").isEmpty());
}

TEST(ReleaseNotes, BundledNotesComeFromTheNotesFolderThenTheResourcesAndOnlyWhenUsable) {
  TemporaryFolder folder;
  fs::path resources = folder.path() / "Resources";
  fs::create_directories(resources / "ReleaseNotes");
  // Binary mode, so the malformed bytes below reach the file exactly as given.
  auto write = [](const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; };
  // Version 2.1 exists in both places with different text, which shows that the ReleaseNotes
  // folder wins.
  write(resources / "ReleaseNotes" / "2.1.md", "- from the folder");
  write(resources / "2.1.md", "- from the top");
  write(resources / "2.2.md", "- only at the top");
  write(resources / "ReleaseNotes" / "2.3.md", "# Heading only");
  // C3 opens a two-byte UTF-8 sequence, but 28 can't continue one. The whole file is refused, not
  // just the bad bytes.
  write(resources / "ReleaseNotes" / "2.4.md", std::string("- bad \xC3\x28 bytes"));
  // C0 AF has the bit pattern of a two-byte sequence but spells "/" in more bytes than needed,
  // which UTF-8 forbids. A check of lead and continuation bits alone would let it through.
  write(resources / "ReleaseNotes" / "2.5.md", std::string("- overlong \xC0\xAF slash"));

  EXPECT_EQ(ReleaseNotes::bundled("2.1", resources)->items, Strings{"from the folder"});
  EXPECT_EQ(ReleaseNotes::bundled("2.2", resources)->items, Strings{"only at the top"});
  for (const char* none : {"2.3", "2.4", "2.5", "9.9", ""}) EXPECT_EQ(ReleaseNotes::bundled(none, resources), std::nullopt) << none;
}

TEST(WhatsNew, VersionsCompareNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  };
  // Unlike BundleVersion, this comparison refuses nothing and reads what it can. "v2.1" counts as
  // 0.1, so it is newer than 0.0 but not than 0.1; "2..1" counts as 2.0.1, below 2.1. Equal
  // versions are not newer in either direction, as 2.1 and 2.1.0 show.
  const Case cases[] = {
      {"2.1", "2.0", true},         {"2.0", "2.1", false},      {"2.10", "2.9", true},
      {"2.1", "2.1.0", false},      {"2.1.0", "2.1", false},    {"2.1.1", "2.1", true},
      {"2.1-beta 3", "2.1", false}, {"2.1 (57)", "2.1", false}, {"2.2 (1)", "2.1 (99)", true},
      {"v2.1", "0.1", false},       {"v2.1", "0.0", true},      {"2..1", "2.1", false},
      {"  2.1\t", "2.0", true},     {"", "0", false},           {"1", "", true},
      // A number too long to read, or in other digits, counts as 0.
      {"99999999999999999999.1", "0.1", false}, {"\u0662.1", "0.1", false}, {"2\u0663", "0", false},
      {"3a.1", "2.9", true},
  };
  for (const Case& c : cases) EXPECT_EQ(WhatsNew::isNewer(c.a, c.b), c.newer) << c.a << " than " << c.b;
}

TEST(WhatsNew, LaunchRecordsTheRunningVersionAndShowsNotesOnceAfterAnUpdate) {
  struct Case {
    const char* name;
    std::optional<std::string> lastSeen;
    const char* current;
    // `onboarded` matters only when no version is stored: it then tells an existing user, who gets
    // the notes, from a first launch, which doesn't.
    bool onboarded, hasNotes, shows;
  };
  const Case cases[] = {
      {"first launch ever, not onboarded", std::nullopt, "2.1", false, true, false},
      {"key absent but onboarded", std::nullopt, "2.1", true, true, true},
      {"update with notes", "2.0", "2.1", true, true, true},
      {"same version again", "2.1", "2.1", true, true, false},
      {"2.1 to 2.1.0", "2.1", "2.1.0", true, true, false},
      {"downgrade", "2.2", "2.1", true, true, false},
      {"update without notes", "2.0", "2.1", true, false, false},
      {"update, onboarding not needed once seen", "2.0", "2.1", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store per row, or the version recorded by one row would be the last seen of the next.
    MemoryDefaultsStore defaults;
    if (c.lastSeen) defaults.setValue(WhatsNew::defaultsKey, Json(*c.lastSeen));
    // The decision from plain values comes first; `launch` must then reach the same answer from
    // the store.
    EXPECT_EQ(WhatsNew::shouldShow(c.lastSeen, c.current, c.onboarded, c.hasNotes), c.shows);
    EXPECT_EQ(WhatsNew::launch(c.current, c.onboarded, c.hasNotes, defaults), c.shows);
    // Holds for a downgrade too: 2.2 is replaced by 2.1, so a later return to 2.2 counts as an
    // update again.
    EXPECT_EQ(defaults.stringValue(WhatsNew::defaultsKey), c.current) << "the key always moves on";
    EXPECT_FALSE(WhatsNew::launch(c.current, c.onboarded, c.hasNotes, defaults)) << "only once";
  }
  // A stored value that isn't a string reads as never seen.
  MemoryDefaultsStore odd;
  odd.setValue(WhatsNew::defaultsKey, Json(21));
  // Same answer as for an absent key. Were 21 read as a version, 2.1 would not be newer and
  // nothing would show.
  EXPECT_TRUE(WhatsNew::launch("2.1", true, true, odd));
}

TEST(InlineMarkdown, EmphasisCodeAndHttpsLinksOnEverythingElseEscaped) {
  struct Case {
    const char* markdown;
    const char* html;
  };
  // A refused link keeps its label as plain text. The address ends at the first ")", so the
  // javascript row leaves its second one behind as text. The scheme is matched in either case, but
  // the address is written out as given. Inside code, stars stay literal while HTML characters are
  // still escaped.
  const Case cases[] = {
      {"plain words", "plain words"},
      {"*soft* and _soft_", "<i>soft</i> and <i>soft</i>"},
      {"**bold** and __bold__", "<b>bold</b> and <b>bold</b>"},
      {"**bold with *soft* inside**", "<b>bold with <i>soft</i> inside</b>"},
      {"`a <b> & *c*`", "<code>a &lt;b&gt; &amp; *c*</code>"},
      {"[site](https://example.org/a?b=1&c=\"2\")",
       "<a href=\"https://example.org/a?b=1&amp;c=&quot;2&quot;\">site</a>"},
      {"[*soft* site](HTTPS://example.org)", "<a href=\"HTTPS://example.org\"><i>soft</i> site</a>"},
      {"[no](http://example.org)", "no"},
      {"[no](javascript:alert(1))", "no)"},
      {"[no](file:///etc/passwd)", "no"},
      {"[no](https://a b)", "no"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"snake_case_name stays", "snake_case_name stays"},
      {"2 * 3 * 4", "2 * 3 * 4"},
      {"unclosed *star and `tick", "unclosed *star and `tick"},
      {"\\*not soft\\*", "*not soft*"},
      {"<a href=x>*y*</a>", "&lt;a href=x&gt;<i>y</i>&lt;/a&gt;"},
  };
  for (const Case& c : cases) EXPECT_EQ(InlineMarkdown::html(c.markdown), c.html) << c.markdown;
}

}  // namespace
}  // namespace pictrove
