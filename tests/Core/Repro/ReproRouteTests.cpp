/*
 * Checks the TypeScript capture route written from a recording. The fixture gives the normal
 * output, compared as a whole, and tables cover browser ids, element roles and key names. The rest
 * uses hostileDocument(), whose names try to break out of comments and strings: one test scans the
 * generated text line by line, and the last compiles and runs it and compares the route that comes
 * out with the names that went in. That last test needs tsc and node and is skipped without them.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Core/Repro/ReproPlaywright.h"
#include "tests/Core/Repro/ReproFixture.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

const Date reproCreated{1741129200};  // 5 March in Paris, 4 March in UTC

TEST(ReproPlaywright, SkeletonOfTheFixture) {
  const auto document = fixture::document("Crash on save");
  EXPECT_EQ(ReproPlaywright::fileName(document), "repro-crash-on-save.ts");
  // Step 2 was done twice, so its interaction is written twice, with the comment on the first one
  // only. Steps that can't be replayed in a page keep their number and text as a comment, with the
  // reason, so the reader can follow the full recording.
  EXPECT_EQ(ReproPlaywright::skeleton(document, reproCreated), R"(// Repro: Crash on save
// Written by Pictrove from Recording 2025-03-04 at 14.07.00.mp4 on 2025-03-05. Check every step before you use it.
// Save it next to your app's capture script (for example apps/<app>/scripts/repro-crash-on-save.ts), add reproRoute to
// the routes it captures, then run: npm run screenshots --prefix apps/vistrel -- --project <id> --issue <id> --phase before
// Typing isn't recorded: add fillSelector steps where text was entered.
import type { CaptureRoute } from "../../vistrel/src";

export const reproRoute: CaptureRoute = {
  path: "/", // TODO: the page the steps start on
  name: "repro-crash-on-save",
  label: "Crash on save",
  interactions: [
    // 1. Click the "Email" field in Safari (0:01): no button, link, tab or menu item name was recorded, so add this step by hand.
    { type: "clickRole", role: "button", name: "Sign in" }, // 2. Click "Sign in" 2 times in Safari (0:02)
    { type: "clickRole", role: "button", name: "Sign in" },
    { type: "press", key: "Meta+r" }, // 3. Press ⌘R in Safari (0:05)
    // 4. Double-click at 412, 96 in Finder, window "Downloads" (0:07): not in a browser, so it isn't part of the page.
    // 5. Right-click at 1500, 20 (outside the recording) (0:09): not in a browser, so it isn't part of the page.
  ],
};
)");

  // No letter or digit survives from this title, so the name falls back to "bug". With no steps,
  // the interactions list holds just a comment and still closes properly.
  auto empty = fixture::document("?!");
  empty.steps = {};
  const std::string text = ReproPlaywright::skeleton(empty, reproCreated);
  EXPECT_EQ(ReproPlaywright::fileName(empty), "repro-bug.ts");
  EXPECT_NE(text.find("  interactions: [\n    // No clicks or shortcuts were recorded.\n  ],\n};\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("};\n"));
}

TEST(ReproPlaywright, BrowsersRolesAndKeys) {
  // Beta and preview builds count as browsers too. The match is case-sensitive: the same id with a
  // small "safari" is refused below, as is a missing id.
  for (const char* id : {"com.apple.Safari", "com.apple.SafariTechnologyPreview", "com.google.Chrome.beta",
                         "com.brave.Browser", "com.microsoft.edgemac", "com.vivaldi.Vivaldi",
                         "company.thebrowser.Browser", "org.mozilla.firefox"})
    EXPECT_TRUE(ReproPlaywright::isBrowser(std::string(id))) << id;
  for (std::optional<std::string> id : {std::optional<std::string>(), std::optional<std::string>("com.apple.finder"),
                                        std::optional<std::string>("com.apple.safari")})
    EXPECT_FALSE(ReproPlaywright::isBrowser(id));

  struct R { const char* role; const char* subrole; std::optional<std::string> out; };
  // The tab subrole decides before the role, and even without one. A role with no counterpart,
  // such as a text field, gives nothing, and the skeleton then writes that step as a comment.
  const R roles[] = {{"AXRadioButton", "AXTabButton", "tab"}, {nullptr, "AXTabButton", "tab"},
                     {nullptr, nullptr, std::nullopt},        {"AXTab", nullptr, "tab"},
                     {"AXButton", nullptr, "button"},         {"AXPopUpButton", nullptr, "button"},
                     {"AXMenuButton", nullptr, "button"},     {"AXLink", nullptr, "link"},
                     {"AXMenuItem", nullptr, "menuitem"},     {"AXComboBox", nullptr, "combobox"},
                     {"AXTextField", nullptr, std::nullopt}};
  for (const auto& r : roles) {
    ReproStep s;
    if (r.role) s.role = r.role;
    if (r.subrole) s.subrole = r.subrole;
    EXPECT_EQ(ReproPlaywright::role(s), r.out) << (r.role ? r.role : "-");
  }

  struct K { std::optional<std::string> keyName; std::vector<std::string> modifiers; std::optional<std::string> out; };
  // Modifiers come before the key, with command as Meta and option as Alt, while fn is dropped.
  // Key names are matched in either case, so "Down" gives ArrowDown and "f5" gives F5. "f1x" only
  // looks like a function key and passes through unchanged. Without a key name there is no result,
  // even with a modifier held.
  const K keys[] = {
      {"return", {"command"}, "Meta+Enter"},     {"f5", {}, "F5"},          {"F12", {}, "F12"},
      {"f", {}, "f"},                            {"a", {"control", "option"}, "Control+Alt+a"},
      {"s", {"shift", "command"}, "Shift+Meta+s"}, {"Down", {"fn", "shift"}, "Shift+ArrowDown"},
      {"", {"command"}, std::nullopt},           {std::nullopt, {}, std::nullopt},
      {"space", {}, "Space"},                     {"delete", {}, "Backspace"}, {"f1x", {}, "f1x"},
  };
  for (const auto& k : keys) {
    ReproStep s(ReproStep::Action::key, 0);
    s.keyName = k.keyName;
    s.modifiers = k.modifiers;
    EXPECT_EQ(ReproPlaywright::key(s), k.out) << k.keyName.value_or("-");
  }
}

// Names from other programs must land only in data, never in code.
ReproDocument hostileDocument() {
  // JavaScript ends a line at U+2028 and U+2029 as well as at a newline, so a raw one inside a //
  // comment would turn the rest of the name into code. U+202E reverses the direction of the text
  // shown after it.
  auto document = fixture::document("Bad\u2028title \"x\" */ \u202Eevil");
  document.recordingName = "rec\r\nprocess.exit(1);\u2029.mp4";
  auto browserStep = [](ReproStep::Action action, const char* app) {
    ReproStep s(action, 1);
    s.app = app;
    s.bundleID = "com.google.Chrome";
    return s;
  };
  ReproStep click = browserStep(ReproStep::Action::click, "Evil\u2028export const pwned = 1;\r//\u2029*/");
  click.role = "AXButton";
  // One title with separators, quote, backslash, newline and control characters. The "g" after
  // \x01 matters: a hex escape takes as many hex digits as follow, so a letter from a to f there
  // would become part of it.
  click.title = "a\u2028b\"c\\d\ne\u202Ef\x01g\u0085h";
  click.repeats = 2;
  ReproStep emoji = browserStep(ReproStep::Action::click, "Chrome");
  emoji.role = "AXLink";
  // The two characters above U+FFFF must be treated differently: the skeleton test looks for the
  // raw bytes of the second one, but not of the emoji.
  emoji.title = "\xF0\x9F\x99\x82\xF3\xA0\x80\x81 tag";  // an emoji and an astral format character
  ReproStep press = browserStep(ReproStep::Action::key, "Chrome\nprocess.exit(2)");
  press.keys = "\u2028⌘Q";
  press.keyName = "q\u2028\"";
  press.modifiers = {"command"};
  ReproStep elsewhere = browserStep(ReproStep::Action::click, "Finder\u2029process.exit(3)");
  // Replaces the browser id from the helper, so this step can appear only as a comment, and its
  // name must not break out of it.
  elsewhere.bundleID = "com.apple.finder";
  // A right click inside a browser, which gives no interaction either.
  ReproStep right = browserStep(ReproStep::Action::rightClick, "x*/y\u2028z");
  document.steps.steps = {click, emoji, press, elsewhere, right};
  document.steps.intro.clear();
  return document;
}

TEST(ReproPlaywright, HostileNamesStayInCommentsAndStrings) {
  const std::string text = ReproPlaywright::skeleton(hostileDocument(), reproCreated);
  // None of these may appear raw anywhere in the output, whether in a comment or in a string.
  for (const char* bad : {"\u2028", "\u2029", "\r", "\u202E", "\x01", "\u0085", "\xF3\xA0\x80\x81"})
    EXPECT_EQ(text.find(bad), std::string::npos) << "raw " << bad;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Every line must start in one of the ways the skeleton itself starts lines. A name that
    // managed to break a line would leave a remainder that starts differently and fail here.
    bool code = line.empty() || line.starts_with("//") || line.starts_with("    //") ||
                line.starts_with("    { type: ") || line.starts_with("import type ") || line.starts_with("export const ") ||
                line.starts_with("  path: ") || line.starts_with("  name: ") || line.starts_with("  label: ") ||
                line == "  interactions: [" || line == "  ]," || line == "};";
    EXPECT_TRUE(code) << line;
    auto comment = line.find(line.starts_with("    { type: ") ? " }, // " : "//");
    if (comment != std::string::npos) {
      EXPECT_EQ(line.find("*/", comment), std::string::npos) << line;
    }
  }
  // A character above U+FFFF is written as a pair of surrogates: U+E0001 minus 0x10000 is 0xD0001,
  // whose upper and lower ten bits give DB40 and DC01.
  EXPECT_EQ(ReproPlaywright::string("a\u2028b\"\\\t\U000E0001"), "\"a\\u2028b\\\"\\\\\\t\\uDB40\\uDC01\"");
}

// Returns an empty string if the file can't be opened, so a missing tsc.txt gives an empty failure
// message and a missing out.json fails at the parse check.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReproPlaywright, HostileSkeletonCompilesAndKeepsNamesAsData) {
  if (std::system("command -v tsc >/dev/null 2>&1 && command -v node >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "tsc or node is not installed";
  TemporaryFolder folder;
  const auto root = folder.path();
  std::filesystem::create_directories(root / "vistrel/src");
  std::filesystem::create_directories(root / "apps/web");
  // A small type declaration for the skeleton's import to resolve against. "../../vistrel/src" is
  // relative to apps/web, so both folders must sit at these depths. The strict compile then also
  // checks the shape of the route.
  std::ofstream(root / "vistrel/src/index.ts")
      << "export type Interaction = { type: \"clickRole\"; role: string; name: string } | { type: \"press\"; key: "
         "string };\n"
         "export interface CaptureRoute { path: string; name: string; label: string; interactions: Interaction[] }\n";
  const ReproDocument document = hostileDocument();
  std::ofstream(root / "apps/web/repro.ts") << ReproPlaywright::skeleton(document, reproCreated);

  const std::string r = root.string();
  // The fixed root directory keeps the folder layout under out, which is where the next command
  // looks for the compiled file. The folder path is put in single quotes, so it must not contain
  // one itself.
  const std::string compile = "cd '" + r + "' && tsc --strict --target es2019 --module commonjs --rootDir . --outDir out " +
                              "apps/web/repro.ts > tsc.txt 2>&1";
  ASSERT_EQ(std::system(compile.c_str()), 0) << readAll(root / "tsc.txt");
  // Loading the module runs its top-level code. If one of the process.exit calls in the names had
  // become code, node would stop with a nonzero status and the check below would fail.
  const std::string run = "cd '" + r + "' && node -e 'const m = require(\"./out/apps/web/repro.js\"); " +
                          "process.stdout.write(JSON.stringify({keys: Object.keys(m), route: m.reproRoute}))' > out.json";
  ASSERT_EQ(std::system(run.c_str()), 0);

  auto result = json::parse(readAll(root / "out.json"));
  ASSERT_TRUE(result);
  // An "export const pwned" that escaped from its comment would show up here as a second key.
  EXPECT_EQ((*result)["keys"], Json::array({"reproRoute"}));
  const Json& route = (*result)["route"];
  EXPECT_EQ(route["label"], document.heading());
  const auto& steps = document.steps.steps;
  // Only four interactions are expected from five steps: the first click counts twice for its
  // repeats, then come the link and the key press. The Finder step and the right click add
  // nothing.
  Json expected = Json::array();
  Json click = Json::object();
  click["type"] = "clickRole";
  click["role"] = "button";
  click["name"] = *steps[0].title;
  expected.push_back(click);
  expected.push_back(click);
  click["role"] = "link";
  click["name"] = *steps[1].title;
  expected.push_back(click);
  Json press = Json::object();
  press["type"] = "press";
  // The name comes back with its separator and quote as they were, which shows that the escapes in
  // the source stand for the original characters.
  press["key"] = "Meta+q\u2028\"";
  expected.push_back(press);
  EXPECT_EQ(route["interactions"], expected);
}

}  // namespace
}  // namespace pictrove
