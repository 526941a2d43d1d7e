#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Intents/UserLauncher.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

std::string textOf(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A person's data folder, a system one, and a bundle with its icon.
class UserLauncherFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    places.dataHome = folder.path() / "home-data";
    places.dataDirs = {folder.path() / "usr-share"};
    put(bundleIcon, "<svg/>");
  }
  std::optional<std::string> follow(const fs::path& program) { return UserLauncher::follow(places, program, bundleIcon); }
  fs::path installedEntry() const { return places.dataDirs.front() / "applications/dev.lumvik.pictrove.desktop"; }

  TemporaryFolder folder;
  UserLauncher::Places places;
  fs::path bundleIcon = folder.path() / "bundle/Resources/Icons/dev.lumvik.pictrove.svg";
};

// Nothing installed: the entry names the bundle, is marked as ours and the
// icon is in the person's hicolor theme; the bundle moved, the entry follows.
TEST_F(UserLauncherFixture, ABundleNobodyInstalledGetsAnEntryAndIconThatFollowIt) {
  ASSERT_EQ(follow(folder.path() / "bundle/Pictrove"), std::nullopt);
  const std::string entry = textOf(places.entry());
  EXPECT_TRUE(entry.starts_with(std::string("[Desktop Entry]\n") + UserLauncher::marker + "\n")) << entry;
  EXPECT_NE(entry.find("Name=Pictrove\n"), std::string::npos);
  EXPECT_NE(entry.find("Icon=dev.lumvik.pictrove\n"), std::string::npos);
  EXPECT_NE(entry.find("Exec=\"" + (folder.path() / "bundle/Pictrove").string() + "\" %F"), std::string::npos) << entry;
  EXPECT_EQ(places.icon(), places.dataHome / "icons/hicolor/scalable/apps/dev.lumvik.pictrove.svg");
  EXPECT_EQ(textOf(places.icon()), "<svg/>");

  ASSERT_EQ(follow(folder.path() / "moved/Pictrove"), std::nullopt);
  EXPECT_NE(textOf(places.entry()).find("Exec=\"" + (folder.path() / "moved/Pictrove").string() + "\" %F"),
            std::string::npos);
}

// Once installed, the installation's entry is the desktop's: ours goes.
TEST_F(UserLauncherFixture, AnInstalledEntryTakesOverAndOursGoes) {
  ASSERT_EQ(follow(folder.path() / "bundle/Pictrove"), std::nullopt);
  put(installedEntry(), "[Desktop Entry]\nName=Pictrove\n");
  ASSERT_EQ(follow(folder.path() / "bundle/Pictrove"), std::nullopt);
  EXPECT_FALSE(fs::exists(places.entry()));
  EXPECT_FALSE(fs::exists(places.icon()));
  EXPECT_TRUE(fs::exists(installedEntry()));
}

// An entry of that name Pictrove didn't write (installed into the home
// folder, or the person's own) stays as it is, installed or not.
TEST_F(UserLauncherFixture, SomeoneElsesEntryIsLeftAlone) {
  for (bool installed : {false, true}) {
    SCOPED_TRACE(installed);
    put(places.entry(), "[Desktop Entry]\nName=My Pictrove\n");
    if (installed) put(installedEntry(), "[Desktop Entry]\nName=Pictrove\n");
    ASSERT_EQ(follow(folder.path() / "bundle/Pictrove"), std::nullopt);
    EXPECT_EQ(textOf(places.entry()), "[Desktop Entry]\nName=My Pictrove\n");
    EXPECT_FALSE(fs::exists(places.icon()));
  }
}

// The folders come from the base-directory variables, relative ones ignored.
TEST(UserLauncherPlaces, ComeFromTheBaseDirectoryVariables) {
  auto places = UserLauncher::Places::from([](const char* name) -> std::optional<std::string> {
    std::string n = name;
    if (n == "HOME") return "/home/ada";
    if (n == "XDG_DATA_HOME") return "relative/share";
    if (n == "XDG_DATA_DIRS") return "/opt/share::here:/usr/share";
    return std::nullopt;
  });
  EXPECT_EQ(places.dataHome, fs::path("/home/ada/.local/share"));
  EXPECT_EQ(places.dataDirs, (std::vector<fs::path>{"/opt/share", "/usr/share"}));
  auto defaults = UserLauncher::Places::from([](const char*) -> std::optional<std::string> { return std::nullopt; });
  EXPECT_EQ(defaults.dataDirs, (std::vector<fs::path>{"/usr/local/share", "/usr/share"}));
}

}  // namespace
}  // namespace pictrove
