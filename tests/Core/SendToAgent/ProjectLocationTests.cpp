/*
 * Follows the route from a window title to the folders where a project may lie. WindowTitleParser
 * turns an app identifier and a title into a ProjectHint, either a name or a path, and
 * ProjectLocator turns that hint into folders under home. Listing folders is a function handed to
 * the locator, so a Tree replaces the disk here and also records what was asked. The JSON form of
 * CaptureContext is checked at the end.
 */
#include <gtest/gtest.h>

#include <map>

#include "Core/SendToAgent/CaptureContext.h"
#include "Core/SendToAgent/ProjectLocator.h"
#include "Core/SendToAgent/WindowTitleParser.h"

namespace pictrove {
namespace {

constexpr const char* vscode = "com.microsoft.VSCode";
constexpr const char* terminal = "com.apple.Terminal";

// The identifier decides how a title is read, and its spelling must match: "com.microsoft.vscode"
// in lower case gives no hint, and neither does a browser or a missing identifier.
TEST(WindowTitleParser, HintsFromEditorAndTerminalTitles) {
  struct Case {
    std::optional<std::string> identifier;
    std::optional<std::string> title;
    std::optional<ProjectHint> expected;
  };
  auto name = [](const char* text) { return std::optional(ProjectHint::name(text)); };
  auto path = [](const char* text) { return std::optional(ProjectHint::path(text)); };
  // For the VS Code family the trailing app name is dropped and the last part left is the project,
  // so "main.py, shop-app, Visual Studio Code" gives shop-app; a remote workspace gives nothing.
  // Xcode and Zed put the project first, and Xcode's extensions are removed even when doubled.
  // Terminal titles give a path if they hold one, without the host before it or the branch in
  // brackets after it; shell names and sizes such as 80×24 are not taken as names.
  const Case cases[] = {
      {vscode, "main.py \u2014 shop-app \u2014 Visual Studio Code", name("shop-app")},
      {vscode, "\u25CF main.py \u2014 shop-app \u2014 Cursor", name("shop-app")},
      {vscode, "main.py \u2014 shop-app \u2014 Visual Studio Code - Insiders", name("shop-app")},
      {vscode, "Welcome \u2014 Visual Studio Code", std::nullopt},
      {vscode, "shop (Workspace) \u2014 Visual Studio Code", name("shop")},
      {vscode, "main.py \u2014 shop [SSH: box] \u2014 Visual Studio Code", std::nullopt},
      {vscode, "notes.txt", name("notes.txt")},
      {vscode, "  \u25CF * \u25CF  draft ", name("draft")},
      {vscode, "Visual Studio Code", std::nullopt},
      {vscode, "a \u2013 src/lib \u2013 Code", std::nullopt},
      {vscode, "main.py - shop-app - Visual Studio Code", name("shop-app")},  // the Linux title style
      {"Code", "main.py - shop-app - Visual Studio Code", name("shop-app")},
      {"cursor", "main.py - shop-app - Cursor", name("shop-app")},
      {"com.apple.dt.Xcode", "Shop.xcodeproj \u2014 AppDelegate.m", name("Shop")},
      {"com.apple.dt.Xcode", "Tools.xcworkspace", name("Tools")},
      {"com.apple.dt.Xcode", "Kit.swiftpm.xcodeproj", name("Kit")},
      {"dev.zed.Zed", "shop-app \u2014 src/main.rs", name("shop-app")},
      {"dev.zed.Zed", "untitled \u2014 shop-app", std::nullopt},
      {terminal, "me@box: ~/code/shop-app", path("~/code/shop-app")},
      {terminal, "/usr/local/src \u2014 -zsh \u2014 80\u00D724", path("/usr/local/src")},
      {terminal, "shop-app \u2014 -zsh \u2014 80\u00D724", name("shop-app")},
      {terminal, "-zsh \u2014 80\u00D724", std::nullopt},
      {terminal, "me@box \u2014 -zsh", std::nullopt},
      {terminal, "~/code/shop-app (main)", path("~/code/shop-app")},
      {terminal, "(main) \u2014 120x40 \u2014 shop", name("(main)")},
      {terminal, "Untitled \u2014 shop-app", std::nullopt},
      {terminal, "codex \u2014 node \u2014 shop-app", name("shop-app")},
      {"Gnome-terminal", "me@box: ~", path("~")},
      {"org.kde.konsole", "me@box:/srv/site", path("/srv/site")},
      {"com.google.Chrome", "shop-app \u2014 Google Chrome", std::nullopt},
      {std::nullopt, "shop-app", std::nullopt},
      {vscode, std::nullopt, std::nullopt},
      {vscode, " \n ", std::nullopt},
      {"com.microsoft.vscode", "main.py \u2014 shop-app", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WindowTitleParser::hint(c.identifier, c.title), c.expected)
        << c.identifier.value_or("-") << " | " << c.title.value_or("-");
  }
}

// A folder tree for the listing function, which records what it was asked.
struct Tree {
  std::map<std::string, std::vector<std::string>> folders;
  // Mutable because lister() is const while the function it returns adds to this log.
  mutable std::vector<std::string> asked;
  // The returned function holds a pointer to this Tree, so the Tree must outlive it. A folder that
  // is not in the map is still logged and lists as empty.
  ProjectLocator::ListFolders lister() const {
    return [this](const std::string& folder) {
      asked.push_back(folder);
      auto it = folders.find(folder);
      return it == folders.end() ? std::vector<std::string>{} : it->second;
    };
  }
};

TEST(ProjectLocator, CandidatesSearchCodeRootsFirst) {
  Tree tree{{{"/Users/me", {"code", "Desktop", ".config", "Archive", "Developer"}},
             {"/Users/me/Developer", {"ios", ".git"}},
             {"/Users/me/code", {"web"}},
             {"/Users/me/Archive", {"old"}}},
            {}};
  // Developer comes before code although home lists them the other way round. Next come home's
  // other folders, then one level deeper inside the code roots, and home itself last. Desktop and
  // names with a leading dot are left out.
  EXPECT_EQ(ProjectLocator::candidates("shop", "/Users/me/", tree.lister()),
            (std::vector<std::string>{"/Users/me/Developer/shop", "/Users/me/code/shop", "/Users/me/Archive/shop",
                                      "/Users/me/Developer/ios/shop", "/Users/me/code/web/shop", "/Users/me/shop"}));
  // Archive is never listed, which is why Archive/old/shop is not among the candidates: only home
  // and the code roots are opened.
  EXPECT_EQ(tree.asked, (std::vector<std::string>{"/Users/me", "/Users/me/Developer", "/Users/me/code"}));

  // A name that cannot be a project is turned down before any folder is listed, so the log stays
  // empty.
  for (const char* rejected : {"a/b", "Xcode", "..", "", "untitled"}) {
    tree.asked.clear();
    EXPECT_TRUE(ProjectLocator::candidates(rejected, "/Users/me", tree.lister()).empty()) << rejected;
    EXPECT_TRUE(tree.asked.empty()) << rejected;
  }

  Tree sorted{{{"/h", {"b", "B", "\u00e9", "e\u0301x", "a"}}}, {}};
  EXPECT_EQ(ProjectLocator::candidates("p", "/h", sorted.lister()),
            (std::vector<std::string>{"/h/B/p", "/h/a/p", "/h/b/p", "/h/\u00e9/p", "/h/e\u0301x/p", "/h/p"}));
}

// Only a tilde alone or before a slash means home. "~root" names another user's home and is left
// as it is.
TEST(ProjectLocator, ExpandsTheHomeTilde) {
  EXPECT_EQ(ProjectLocator::expand("~", "/Users/me/"), "/Users/me");
  EXPECT_EQ(ProjectLocator::expand("~/code", "/Users/me"), "/Users/me/code");
  EXPECT_EQ(ProjectLocator::expand("/tmp", "/Users/me"), "/tmp");
  EXPECT_EQ(ProjectLocator::expand("~root/x", "/Users/me"), "~root/x");
}

// A title is any program's to set: it may point an agent only at folders
// inside home, and no search climbs to home itself unless home is the hint.
TEST(ProjectLocator, SearchFoldersStayInsideHome) {
  // The name hint needs this tree. Path hints are not checked against it: /home/me/notes is not
  // listed, yet it is returned.
  Tree tree{{{"/home/me", {"code"}}, {"/home/me/code", {"web"}}}, {}};
  using Folders = std::vector<ProjectLocator::SearchFolder>;
  struct Case {
    ProjectHint hint;
    const char* home;
    Folders expected;
  };
  // Each pair is the folder to start in and the highest one the search may reach, which is the
  // child of home on that path: ~/code/shop/src may climb to /home/me/code. Dots are resolved
  // before the test, so ~/code/../.. is /home and falls outside. Whole path parts are compared,
  // because /home/meadow also begins with the text /home/me. A relative home gives nothing.
  const Case cases[] = {
      {ProjectHint::path("~/code/shop/src"), "/home/me", {{"/home/me/code/shop/src", "/home/me/code"}}},
      {ProjectHint::path("/home/me/notes"), "/home/me/", {{"/home/me/notes", "/home/me/notes"}}},
      {ProjectHint::path("~"), "/home/me", {{"/home/me", "/home/me"}}},
      {ProjectHint::path("/home/me/"), "/home/me", {{"/home/me", "/home/me"}}},
      {ProjectHint::path("~/code/../.."), "/home/me", {}},
      {ProjectHint::path("~/../other/code"), "/home/me", {}},
      {ProjectHint::path("/home/meadow/x"), "/home/me", {}},
      {ProjectHint::path("/etc"), "/home/me", {}},
      {ProjectHint::path("/"), "/home/me", {}},
      {ProjectHint::path("~root/code"), "/home/me", {}},
      {ProjectHint::path("~/code"), "relative", {}},
      {ProjectHint::name("shop"),
       "/home/me",
       {{"/home/me/code/shop", "/home/me/code"},
        {"/home/me/code/web/shop", "/home/me/code"},
        {"/home/me/shop", "/home/me/shop"}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProjectLocator::searchFolders(c.hint, c.home, tree.lister()), c.expected) << c.hint.text;
}

TEST(CaptureContext, JsonLeavesOutAbsentTexts) {
  CaptureContext context{"Mail", std::nullopt, "Inbox", Date{1741061167.5}};
  Json j = context.toJson();
  EXPECT_FALSE(j.contains("bundleIdentifier"));
  EXPECT_EQ(CaptureContext::fromJson(j), context);
  // The date is required, and a text of the wrong type fails the whole object instead of counting
  // as absent.
  EXPECT_FALSE(CaptureContext::fromJson(json::parse(R"({"appName":"Mail"})").value()));
  EXPECT_FALSE(CaptureContext::fromJson(json::parse(R"({"date":"2025-03-04T04:06:07Z","appName":3})").value()));
}

}  // namespace
}  // namespace pictrove
