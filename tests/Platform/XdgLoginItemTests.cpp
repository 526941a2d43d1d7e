/*
 * Checks that XdgLoginItem turns starting at login on and off through a desktop entry in an
 * autostart folder. The fixture builds a private folder tree with a shell script as the
 * application, and the tests point their items at its autostart path. The entry is also judged
 * from outside, validated by desktop-file-validate and launched by gio, so both programs must be
 * under /usr/bin.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Platform/Linux/Login/XdgLoginItem.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

class LoginItemFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    environment = privateEnvironment(folder.path() / "private");
    autostart = folder.path() / "private" / "config" / "autostart";
    // A copy of the application in a folder whose name needs every quoting rule.
    bundle = folder.path() / "Apps \"Pictrove\" 100% it's";
    fs::create_directories(bundle);
    application = bundle / "Pictrove";
    marker = folder.path() / "started";
    // The script writes the path it was started by, $0, into the marker, so a test can compare it
    // with the real path. The marker must lie outside the bundle: the apostrophe in that name
    // would end the single quotes here.
    std::ofstream(application) << "#!/bin/sh\necho \"$0\" > '" << marker.string() << "'\n";
    fs::permissions(application, fs::perms::owner_all);
  }

  TemporaryFolder folder;
  std::vector<std::string> environment;
  fs::path autostart, bundle, application, marker;
};

TEST_F(LoginItemFixture, OnWritesAnEntryThatValidatesAndStartsTheAppOffRemovesIt) {
  XdgLoginItem item(autostart, application);
  EXPECT_FALSE(item.isEnabled());
  ASSERT_EQ(item.setEnabled(true), std::nullopt);
  EXPECT_TRUE(item.isEnabled());
  ASSERT_TRUE(fs::exists(autostart / "dev.lumvik.pictrove.desktop"));
  EXPECT_EQ(fs::status(autostart / "dev.lumvik.pictrove.desktop").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  ProgramOptions options;
  options.environment = environment;
  ProgramRun valid = runProgram("/usr/bin/desktop-file-validate", {item.file().string()}, options);
  EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
  EXPECT_EQ(valid.out, "");

  ProgramRun launch = runProgram("/usr/bin/gio", {"launch", item.file().string()}, options);
  EXPECT_EQ(launch.status, 0) << launch.err;
  // gio may return before the script has run, so the marker is polled every 20 ms for up to 5 s.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The shell makes the file before it writes the line.
  while (slurp(marker).empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(slurp(marker), application.string() + "\n");

  ASSERT_EQ(item.setEnabled(false), std::nullopt);
  EXPECT_FALSE(fs::exists(item.file()));
  EXPECT_FALSE(item.isEnabled());
  // Switching off an entry that is already gone counts as success.
  EXPECT_EQ(item.setEnabled(false), std::nullopt);
}

TEST_F(LoginItemFixture, AnEntrySayingHiddenIsOffAndAControlCharacterIsRefused) {
  fs::create_directories(autostart);
  // The file exists but Hidden=true turns it off, so isEnabled must go by the content and not just
  // by the file being there.
  std::ofstream(autostart / "dev.lumvik.pictrove.desktop") << "[Desktop Entry]\nType=Application\nHidden=true\n";
  EXPECT_FALSE(XdgLoginItem(autostart, application).isEnabled());

  XdgLoginItem odd(autostart, folder.path() / "line\nbreak" / "Pictrove");
  EXPECT_FALSE(XdgLoginItem::entry(folder.path() / "line\nbreak" / "Pictrove").has_value());
  EXPECT_NE(odd.setEnabled(true), std::nullopt);
  EXPECT_FALSE(odd.isEnabled());
}

TEST_F(LoginItemFixture, AnUnwritableAutostartFolderFailsAndLeavesNothing) {
  // A file where the folder should be stops even a privileged user.
  fs::create_directories(autostart.parent_path());
  std::ofstream(autostart) << "not a folder";
  XdgLoginItem item(autostart, application);
  std::optional<std::string> failure = item.setEnabled(true);
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->empty());
  EXPECT_FALSE(item.isEnabled());
  std::vector<std::string> names;
  // The parent may hold nothing but the blocking file; a temporary file left by the failed attempt
  // would show up here.
  for (const auto& e : fs::directory_iterator(autostart.parent_path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"autostart"});
}

}  // namespace
}  // namespace pictrove
